// end_to_end_scenarios.h - the client library against a running kelserver:
// each scenario drives the exports and records what it checked.
#ifndef KELSERVER_TEST_END_TO_END_SCENARIOS_H
#define KELSERVER_TEST_END_TO_END_SCENARIOS_H

#include "kel_api.h"
#include "server_backend.h"

#include <ostream>
#include <string>
#include <vector>

namespace kelserver::test {

// Where kelserver keeps its databases.
using Backend = kel::test::ServerBackend;
using kel::test::backendName;
using kel::test::parseBackend;

struct Target {
  std::string server; // "127.0.0.1:port"
  std::string user;
  std::string password;
  Backend backend = Backend::Sqlite;

  // On SQLite a login makes a missing database when asked to; in front of
  // PostgreSQL the operator makes databases, the server refuses the create
  // flag, and the harness has made each of the scenario's databases.
  bool mayCreate() const { return backend == Backend::Sqlite; }
};

// Counts checks; keeps a line for each failed one.
struct Checks {
  int passed = 0;
  std::vector<std::string> failures;
  std::string context; // added to failures while not empty (e.g. the column at hand)
  void check(bool ok, const char *what, int line);
};

#define E2E_CHECK(checks, condition) (checks).check((condition), #condition, __LINE__)

struct Scenario {
  const char *name;
  void (*run)(const KelApi &api, const Target &target, Checks &checks);
  // The databases it logs in to: what the harness makes, empty, before the
  // scenario runs where the server cannot make them.
  std::vector<std::string> databases;
};

// Test output shows a scenario by its name.
inline void PrintTo(const Scenario &scenario, std::ostream *out) { *out << scenario.name; }

// Every scenario, each independent of the others (each uses its own
// databases, never the same name as another). The library must be
// initialised (KelDBC_Init) before.
const std::vector<Scenario> &endToEndScenarios();

} // namespace kelserver::test

#endif
