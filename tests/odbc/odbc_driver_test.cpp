// odbc_driver_test.cpp - the ODBC scenarios against a real kelserver, twice:
// through unixODBC (the driver registered in an odbcinst.ini of the test's
// own) and with the driver loaded directly, as a driver manager loads it.
// Built once for each backend: KELODBC_TEST_ON_POSTGRES makes the program
// that runs them against kelserver in front of the test run's PostgreSQL.
#include "module.h"
#include "odbc_scenarios.h"
#include "postgres_cluster.h"
#include "server_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#ifndef KELODBC_TEST_ON_POSTGRES
#define KELODBC_TEST_ON_POSTGRES 0
#endif

using kelodbc::test::OdbcApi;
using kelodbc::test::OdbcBackend;
using kelodbc::test::OdbcChecks;
using kelodbc::test::OdbcScenario;
using kelodbc::test::OdbcTarget;
using kelserver::test::ServerProcess;

namespace {

constexpr OdbcBackend kBackend = KELODBC_TEST_ON_POSTGRES ? OdbcBackend::Postgres : OdbcBackend::Sqlite;

enum class Route { DriverManager, DriverLoaded };

void PrintTo(Route route, std::ostream *out) {
  *out << (route == Route::DriverManager ? "through unixODBC" : "driver loaded");
}

// The driver manager's own entry points, linked in.
OdbcApi driverManagerApi() {
  OdbcApi api;
#define ODBC_API_LINKED(name) api.name = &::name;
  ODBC_API_ENTRIES(ODBC_API_LINKED)
#undef ODBC_API_LINKED
  return api;
}

// The driver "KEL" in an odbcinst.ini of the process's own, which unixODBC
// finds through ODBCSYSINI. Made once: unixODBC keeps the first directory
// it was shown for the rest of the process.
struct Registration {
  std::string directory;
  bool ready = false;
  Registration() {
    char pattern[] = "/tmp/kelodbc-test-XXXXXX";
    if (!mkdtemp(pattern))
      return;
    directory = pattern;
    std::ofstream(directory + "/odbcinst.ini") << "[KEL]\nDriver=" << KELODBC_DRIVER_PATH << "\n";
    ready = setenv("ODBCSYSINI", directory.c_str(), 1) == 0 &&
            setenv("ODBCINI", (directory + "/odbc.ini").c_str(), 1) == 0;
  }
  ~Registration() {
    if (!directory.empty())
      [[maybe_unused]] const int ignored = std::system(("rm -rf '" + directory + "'").c_str());
  }
};

const Registration &registration() {
  static const Registration made;
  return made;
}

class OdbcScenarioTest : public testing::TestWithParam<std::tuple<OdbcScenario, Route>> {
protected:
  void SetUp() override {
    std::vector<std::string> serverArguments;
    std::string database = "odbcdb";
    if (kBackend == OdbcBackend::Postgres) {
      // The tests of this program run at once: each has a database of its own.
      database = std::string("odbc_") + std::get<0>(GetParam()).name +
                 (std::get<1>(GetParam()) == Route::DriverManager ? "_dm" : "_loaded");
      kel::test::PostgresCluster cluster;
      std::string error;
      ASSERT_TRUE(kel::test::findPostgresCluster(&cluster, &error)) << error;
      ASSERT_TRUE(kel::test::ensureLoginRole(cluster, kelserver::test::kUser,
                                             kelserver::test::kPassword, &error))
          << error;
      ASSERT_TRUE(kel::test::makeEmptyDatabase(cluster, database, kelserver::test::kUser, &error))
          << error;
      serverArguments = {"--postgres", cluster.conninfo};
    }
    server_ = std::make_unique<ServerProcess>(serverArguments);
    ASSERT_TRUE(server_->started()) << server_->log();
    target_ = {"", "127.0.0.1:" + std::to_string(server_->port()), kelserver::test::kUser,
               kelserver::test::kPassword, database, kBackend};
    if (std::get<1>(GetParam()) == Route::DriverManager) {
      ASSERT_TRUE(registration().ready);
      target_.driver = "DRIVER={KEL};";
      api_ = driverManagerApi();
    } else {
      driver_ = kel::test::loadModule(KELODBC_DRIVER_PATH);
      ASSERT_NE(driver_, nullptr) << KELODBC_DRIVER_PATH;
      std::string missing;
      kelodbc::test::fillOdbcApi(api_, [this](const char *name) {
        return kel::test::moduleFunction(driver_, name);
      }, missing);
      ASSERT_EQ(missing, "") << "the driver does not export these";
    }
  }
  void TearDown() override {
    if (driver_)
      kel::test::unloadModule(driver_);
  }

  std::unique_ptr<ServerProcess> server_;
  OdbcTarget target_;
  OdbcApi api_;
  kel::test::Module driver_ = nullptr;
};

TEST_P(OdbcScenarioTest, Passes) {
  OdbcChecks checks;
  std::get<0>(GetParam()).run(api_, target_, checks);
  for (const std::string &failure : checks.failures)
    ADD_FAILURE() << failure;
  EXPECT_GT(checks.passed, 0);
  if (!checks.failures.empty())
    std::cerr << server_->log();
}

// The tests' names tell the backends apart; the extra macro expands the
// prefix before GoogleTest pastes it into names.
#if KELODBC_TEST_ON_POSTGRES
#define KELODBC_TEST_PREFIX kelodbc_postgres
#else
#define KELODBC_TEST_PREFIX kelodbc
#endif
#define KELODBC_INSTANTIATE(prefix, ...) INSTANTIATE_TEST_SUITE_P(prefix, __VA_ARGS__)

KELODBC_INSTANTIATE(
    KELODBC_TEST_PREFIX, OdbcScenarioTest,
    testing::Combine(testing::ValuesIn(kelodbc::test::odbcScenarios()),
                     testing::Values(Route::DriverManager, Route::DriverLoaded)),
    [](const testing::TestParamInfo<std::tuple<OdbcScenario, Route>> &param) {
      return std::string(std::get<0>(param.param).name) +
             (std::get<1>(param.param) == Route::DriverManager ? "_through_unixODBC" : "_driver_loaded");
    });

} // namespace
