// kelodbc_wine.exe - the ODBC scenarios from a Windows build: kelodbc.dll
// loaded from beside the program with LoadLibrary and its entry points
// found by name, as a driver manager does; on i686 every call is measured
// for the stack it leaves behind.
//
//   kelodbc_wine.exe PORT USER PASSWORD [sqlite|postgres]
//   kelodbc_wine.exe --databases
//
// The first form runs the scenarios against kelserver on the backend named
// (default sqlite), prints a line per scenario and "N passed, N failed",
// and exits 1 on any failure. The second prints the database they use: what
// a script makes beforehand where the server cannot make it.
#include "module.h"
#include "odbc_scenarios.h"
#include "stack_balance.h"

#include <cstdio>
#include <string>

using namespace kelodbc::test;

namespace {
const char *const kDatabase = "winodbc";
}

int main(int argc, char **argv) {
  if (argc == 2 && std::string(argv[1]) == "--databases") {
    std::printf("%s\n", kDatabase);
    return 0;
  }
  OdbcBackend backend = OdbcBackend::Sqlite;
  if ((argc != 4 && argc != 5) || (argc == 5 && !parseBackend(argv[4], &backend))) {
    std::printf("usage: kelodbc_wine.exe PORT USER PASSWORD [sqlite|postgres]\n"
                "       kelodbc_wine.exe --databases\n");
    return 2;
  }
  kel::test::Module driver = kel::test::loadModule("kelodbc.dll");
  if (!driver) {
    std::printf("cannot load kelodbc.dll\n");
    return 1;
  }
  OdbcApi api;
  std::string missing;
  fillOdbcApi(api, [driver](const char *name) { return kel::test::moduleFunction(driver, name); },
              missing);
  if (!missing.empty()) {
    std::printf("kelodbc.dll does not export: %s\n", missing.c_str());
    return 1;
  }
  const bool measured = watchStackBalance(api);
  if (!measurementWorks()) {
    std::printf("the stack measurement cannot tell the calling conventions apart\n");
    return 1;
  }

  const OdbcTarget target{"", std::string("127.0.0.1:") + argv[1], argv[2], argv[3], kDatabase,
                          backend};
  std::printf("on %s\n", backendName(backend));
  int passed = 0, failed = 0;
  for (const OdbcScenario &scenario : odbcScenarios()) {
    OdbcChecks checks;
    scenario.run(api, target, checks);
    const bool ok = checks.failures.empty() && checks.passed > 0;
    std::printf("[%s] %s (%d checks)\n", ok ? "PASS" : "FAIL", scenario.name, checks.passed);
    for (const std::string &failure : checks.failures)
      std::printf("    %s\n", failure.c_str());
    ++(ok ? passed : failed);
  }
  if (measured) {
    const std::string imbalances = stackImbalances();
    const bool ok = imbalances.empty() && measuredCalls() > 0;
    std::printf("[%s] stack balanced after every entry point (%ld calls measured)\n",
                ok ? "PASS" : "FAIL", measuredCalls());
    if (!ok)
      std::printf("    %s\n", imbalances.c_str());
    ++(ok ? passed : failed);
  }
  kel::test::unloadModule(driver);
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return failed == 0 ? 0 : 1;
}
