// end_to_end_scenarios.h - the client library against a running kelserver:
// each scenario drives the exports and records what it checked.
#ifndef KELSERVER_TEST_END_TO_END_SCENARIOS_H
#define KELSERVER_TEST_END_TO_END_SCENARIOS_H

#include "kel_api.h"

#include <ostream>
#include <string>
#include <vector>

namespace kelserver::test {

struct Target {
  std::string server; // "127.0.0.1:port"
  std::string user;
  std::string password;
};

// Counts checks; keeps a line for each failed one.
struct Checks {
  int passed = 0;
  std::vector<std::string> failures;
  void check(bool ok, const char *what, int line);
};

#define E2E_CHECK(checks, condition) (checks).check((condition), #condition, __LINE__)

struct Scenario {
  const char *name;
  void (*run)(const KelApi &api, const Target &target, Checks &checks);
};

// Test output shows a scenario by its name.
inline void PrintTo(const Scenario &scenario, std::ostream *out) { *out << scenario.name; }

// Every scenario, each independent of the others (each uses its own
// databases). The library must be initialised (KelDBC_Init) before.
const std::vector<Scenario> &endToEndScenarios();

} // namespace kelserver::test

#endif
