// kelserver_e2e.exe - the end-to-end scenarios from a Windows build, with
// keldbc.dll loaded from beside the program as the ODBC driver loads it.
//
//   kelserver_e2e.exe PORT USER PASSWORD [sqlite|postgres]
//   kelserver_e2e.exe --databases
//
// The first form runs every scenario against kelserver on the backend
// named (default sqlite), prints a line per scenario and "N passed, N
// failed", and exits 1 on any failure. The second prints the databases the
// scenarios log in to, one a line: what a script makes beforehand where
// the server cannot make them.
#include "end_to_end_scenarios.h"

#include <windows.h>

#include <cstdio>
#include <string>

using namespace kelserver::test;

namespace {

// The export's address under its plain name, or null.
template <typename Function> bool load(HMODULE dll, const char *name, Function *function) {
  *function = reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(dll, name)));
  if (!*function)
    std::printf("keldbc.dll does not export %s\n", name);
  return *function != nullptr;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::string(argv[1]) == "--databases") {
    for (const Scenario &scenario : endToEndScenarios())
      for (const std::string &database : scenario.databases)
        std::printf("%s\n", database.c_str());
    return 0;
  }
  Backend backend = Backend::Sqlite;
  if ((argc != 4 && argc != 5) || (argc == 5 && !parseBackend(argv[4], &backend))) {
    std::printf("usage: kelserver_e2e.exe PORT USER PASSWORD [sqlite|postgres]\n"
                "       kelserver_e2e.exe --databases\n");
    return 2;
  }
  HMODULE dll = LoadLibraryA("keldbc.dll");
  if (!dll) {
    std::printf("cannot load keldbc.dll\n");
    return 1;
  }
  KelApi api;
  bool complete = true;
#define KEL_API_LOAD(name) complete = load(dll, "KelDBC_" #name, &api.name) && complete;
  KEL_API_EXPORTS(KEL_API_LOAD)
#undef KEL_API_LOAD
  if (!complete || api.Init(nullptr) != 1)
    return 1;
  api.SetTimeout(5, 5, 10);

  const Target target{std::string("127.0.0.1:") + argv[1], argv[2], argv[3], backend};
  std::printf("on %s\n", backendName(backend));
  int passed = 0, failed = 0;
  for (const Scenario &scenario : endToEndScenarios()) {
    Checks checks;
    scenario.run(api, target, checks);
    const bool ok = checks.failures.empty() && checks.passed > 0;
    std::printf("[%s] %s (%d checks)\n", ok ? "PASS" : "FAIL", scenario.name, checks.passed);
    for (const std::string &failure : checks.failures)
      std::printf("    %s\n", failure.c_str());
    ++(ok ? passed : failed);
  }
  api.Stop();
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return failed == 0 ? 0 : 1;
}
