// The client library, linked in, against a real kelserver in front of the
// test run's PostgreSQL cluster: every scenario on a server of its own,
// with the role and the scenario's databases made beforehand, as an
// operator makes them.
#include "end_to_end_run.h"
#include "postgres_cluster.h"

#include <gtest/gtest.h>

namespace kelserver::test {
namespace {

class EndToEndPostgres : public ::testing::TestWithParam<Scenario> {};

TEST_P(EndToEndPostgres, Scenario) {
  kel::test::PostgresCluster cluster;
  std::string error;
  ASSERT_TRUE(kel::test::findPostgresCluster(&cluster, &error)) << error;
  ASSERT_TRUE(kel::test::ensureLoginRole(cluster, kUser, kPassword, &error)) << error;
  for (const std::string &database : GetParam().databases)
    ASSERT_TRUE(kel::test::makeEmptyDatabase(cluster, database, kUser, &error)) << error;

  ServerProcess server({"--postgres", cluster.conninfo});
  ASSERT_TRUE(server.started()) << server.log();
  runLinkedScenario(GetParam(), server, Backend::Postgres);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndToEndPostgres, ::testing::ValuesIn(endToEndScenarios()),
                         scenarioName);

} // namespace
} // namespace kelserver::test
