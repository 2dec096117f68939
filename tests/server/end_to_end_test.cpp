// The client library, linked in, against a real kelserver: every scenario
// on a server of its own.
#include "end_to_end_run.h"

#include <gtest/gtest.h>

namespace kelserver::test {
namespace {

class EndToEnd : public ::testing::TestWithParam<Scenario> {};

TEST_P(EndToEnd, Scenario) {
  ServerProcess server;
  ASSERT_TRUE(server.started()) << server.log();
  runLinkedScenario(GetParam(), server, Backend::Sqlite);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndToEnd, ::testing::ValuesIn(endToEndScenarios()),
                         scenarioName);

} // namespace
} // namespace kelserver::test
