// The client library, linked in, against a real kelserver in front of the
// test run's PostgreSQL cluster: every scenario on a server of its own,
// with the role and the scenario's databases made beforehand, as an
// operator makes them.
#include "end_to_end_scenarios.h"
#include "postgres_cluster.h"
#include "server_process.h"

#include <gtest/gtest.h>

namespace kelserver::test {
namespace {

KelApi linkedApi() {
  KelApi api;
#define KEL_API_LINKED(name) api.name = &KelDBC_##name;
  KEL_API_EXPORTS(KEL_API_LINKED)
#undef KEL_API_LINKED
  return api;
}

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
  const KelApi api = linkedApi();
  ASSERT_EQ(api.Init(nullptr), 1);
  api.SetTimeout(5, 5, 10);
  const Target target{"127.0.0.1:" + std::to_string(server.port()), kUser, kPassword,
                      Backend::Postgres};
  Checks checks;
  GetParam().run(api, target, checks);
  api.Stop();
  EXPECT_GT(checks.passed, 0);
  for (const std::string &failure : checks.failures)
    ADD_FAILURE() << failure;
  if (!checks.failures.empty())
    std::cerr << server.log();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndToEndPostgres, ::testing::ValuesIn(endToEndScenarios()),
                         [](const ::testing::TestParamInfo<Scenario> &param) {
                           return std::string(param.param.name);
                         });

} // namespace
} // namespace kelserver::test
