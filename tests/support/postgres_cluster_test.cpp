// The fixture's cluster is up, takes set-up SQL and checks passwords on
// loopback, as the PostgreSQL backend's tests expect of it.
#include "postgres_cluster.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

namespace kel::test {
namespace {

TEST(PostgresCluster, RunsAndChecksPasswordsOnLoopback) {
  PostgresCluster cluster;
  std::string why;
  ASSERT_TRUE(findPostgresCluster(&cluster, &why)) << why;
  std::string error;
  ASSERT_TRUE(adminExec(cluster, "",
                        "DROP ROLE IF EXISTS cluster_probe;"
                        "CREATE ROLE cluster_probe LOGIN PASSWORD " +
                            sqlLiteral("it's a secret"),
                        &error))
      << error;
  for (const auto &[password, accepted] :
       {std::pair<const char *, bool>{"it's a secret", true}, {"wrong", false}, {"", false}}) {
    const std::string conninfo = cluster.conninfo + " dbname=postgres user=cluster_probe" +
                                 " passfile=/dev/null password=" + conninfoValue(password);
    PGconn *connection = PQconnectdb(conninfo.c_str());
    EXPECT_EQ(PQstatus(connection) == CONNECTION_OK, accepted) << password;
    PQfinish(connection);
  }
  EXPECT_TRUE(adminExec(cluster, "", "DROP ROLE cluster_probe", &error)) << error;
}

} // namespace
} // namespace kel::test
