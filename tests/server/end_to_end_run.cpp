// end_to_end_run.cpp - the linked-in library's exports as the scenarios
// call them, and one scenario's run.
#include "end_to_end_run.h"

namespace kelserver::test {

namespace {

// Fills each KelApi member listed by KEL_API_EXPORTS with the address of the matching KelDBC_
// function, so the scenarios reach the linked-in library through the KelApi table.
KelApi linkedApi() {
  KelApi api;
#define KEL_API_LINKED(name) api.name = &KelDBC_##name;
  KEL_API_EXPORTS(KEL_API_LINKED)
#undef KEL_API_LINKED
  return api;
}

} // namespace

void runLinkedScenario(const Scenario &scenario, const ServerProcess &server, Backend backend) {
  const KelApi api = linkedApi();
  // Init must return 1 before any other call. Stop follows the scenario, so each run starts and
  // stops the library once.
  ASSERT_EQ(api.Init(nullptr), 1);
  api.SetTimeout(5, 5, 10);
  const Target target{"127.0.0.1:" + std::to_string(server.port()), kUser, kPassword, backend};
  Checks checks;
  scenario.run(api, target, checks);
  api.Stop();
  // A scenario that recorded no passing check also fails, so a run that returned at once cannot
  // pass silently.
  EXPECT_GT(checks.passed, 0);
  for (const std::string &failure : checks.failures)
    ADD_FAILURE() << failure;
  // The server's log is printed only after a failed check.
  if (!checks.failures.empty())
    std::cerr << server.log();
}

std::string scenarioName(const ::testing::TestParamInfo<Scenario> &param) {
  return param.param.name;
}

} // namespace kelserver::test
