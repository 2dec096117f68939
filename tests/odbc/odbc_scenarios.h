// odbc_scenarios.h - the ODBC driver against a running kelserver: each
// scenario drives the ODBC entry points of a table and records what it
// checked, so the same scenarios run through the driver manager, through
// the driver loaded directly, and from the Windows builds under Wine.
#ifndef KELODBC_TEST_ODBC_SCENARIOS_H
#define KELODBC_TEST_ODBC_SCENARIOS_H

#include "odbc_api.h"
#include "server_backend.h"

#include <ostream>
#include <string>
#include <vector>

namespace kelodbc::test {

// Where kelserver keeps its databases.
using OdbcBackend = kel::test::ServerBackend;
using kel::test::backendName;
using kel::test::parseBackend;

struct OdbcTarget {
  std::string driver; // "DRIVER={KEL};" through a driver manager, else empty
  std::string server; // "127.0.0.1:port"
  std::string user;
  std::string password;
  // On SQLite created at the first login when missing; in front of
  // PostgreSQL made by the harness beforehand (the server refuses CREATE).
  std::string database;
  OdbcBackend backend = OdbcBackend::Sqlite;
};

// The connection string for target, with extra keywords appended (a later
// keyword of the same name wins).
std::string connectionString(const OdbcTarget &target, const std::string &extra = "");

// Counts checks; keeps a line for each failed one.
struct OdbcChecks {
  int passed = 0;
  std::vector<std::string> failures;
  bool check(bool ok, const char *what, int line, const std::string &detail = "");
};

#define ODBC_CHECK(checks, condition, ...) \
  (checks).check((condition), #condition, __LINE__, ##__VA_ARGS__)

struct OdbcScenario {
  const char *name;
  void (*run)(const OdbcApi &api, const OdbcTarget &target, OdbcChecks &checks);
};

inline void PrintTo(const OdbcScenario &scenario, std::ostream *out) { *out << scenario.name; }

// Every scenario; each uses tables of its own, so they may run in any order
// against one database.
const std::vector<OdbcScenario> &odbcScenarios();

} // namespace kelodbc::test

#endif
