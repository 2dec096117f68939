// end_to_end_run.h - one end-to-end scenario through the linked-in client
// library against a kelserver process, as a GoogleTest case.
#ifndef KELSERVER_TEST_END_TO_END_RUN_H
#define KELSERVER_TEST_END_TO_END_RUN_H

#include "end_to_end_scenarios.h"
#include "server_process.h"

#include <gtest/gtest.h>

#include <string>

namespace kelserver::test {

// Runs scenario against server, which serves kUser with kPassword, through
// backend: each failed check becomes a test failure, followed by the
// server's log.
void runLinkedScenario(const Scenario &scenario, const ServerProcess &server, Backend backend);

// Scenarios are named in test output by their own names.
std::string scenarioName(const ::testing::TestParamInfo<Scenario> &param);

} // namespace kelserver::test

#endif
