// Two kelserver processes in front of one PostgreSQL: both serve clients
// at the same time, a write through one is read through the other, and a
// transaction's writes reach the other only when it commits.
#include "keldbc.h"
#include "postgres_cluster.h"
#include "server_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kelserver::test {
namespace {

// Two servers on the fixture's cluster and the database they share, with
// the client library started.
class SharedPostgres : public ::testing::Test {
protected:
  void SetUp() override {
    kel::test::PostgresCluster cluster;
    std::string error;
    ASSERT_TRUE(kel::test::findPostgresCluster(&cluster, &error)) << error;
    ASSERT_TRUE(kel::test::ensureLoginRole(cluster, kUser, kPassword, &error)) << error;
    database_ = std::string("shared_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(kel::test::makeEmptyDatabase(cluster, database_, kUser, &error)) << error;
    for (auto &server : servers_) {
      server = std::make_unique<ServerProcess>(
          std::vector<std::string>{"--postgres", cluster.conninfo});
      ASSERT_TRUE(server->started()) << server->log();
    }
    ASSERT_EQ(KelDBC_Init(nullptr), 1);
    KelDBC_SetTimeout(5, 5, 10);
  }
  void TearDown() override {
    KelDBC_Stop();
    if (HasFailure())
      for (auto &server : servers_)
        if (server)
          std::cerr << server->log();
  }

  // A login through server 0 or 1; null when refused.
  KelDBC_Handle connect(int server) {
    const std::string address = "127.0.0.1:" + std::to_string(servers_[server]->port());
    return KelDBC_Connect(address.c_str(), 0, database_.c_str(), "loopback", kUser, kPassword, 0);
  }

  std::string database_;
  std::unique_ptr<ServerProcess> servers_[2];
};

bool run(KelDBC_Handle connection, std::int32_t statement, const std::string &sql) {
  return KelDBC_ExecDirect(connection, statement, sql.c_str()) == 1;
}

// The value of the first column of the only row a query yields, as text
// (numbers of any type as their digits); "<failed>" or "<NULL>" otherwise.
std::string single(KelDBC_Handle connection, std::int32_t statement, const std::string &sql) {
  if (!run(connection, statement, sql) || KelDBC_CursorNext(connection, statement) != 1)
    return "<failed>";
  unsigned char buffer[256] = {};
  std::int32_t type = 0;
  const std::int32_t got = KelDBC_GetValue(connection, statement, 1, 1, &type, buffer);
  KelDBC_CloseCursor(connection, statement);
  if (got != 1)
    return got == 0 ? "<NULL>" : "<failed>";
  if (type == 4) {
    std::int32_t value;
    std::memcpy(&value, buffer, sizeof value);
    return std::to_string(value);
  }
  return reinterpret_cast<const char *>(buffer);
}

// Clients of both servers, all connected at once, each writing rows of its
// own and reading everyone's.
TEST_F(SharedPostgres, BothServeClientsAtOnceAndReadEachOthersWrites) {
  constexpr int kPerServer = 3;
  KelDBC_Handle clients[2 * kPerServer] = {};
  std::int32_t statements[2 * kPerServer] = {};
  for (int c = 0; c < 2 * kPerServer; ++c) {
    clients[c] = connect(c % 2);
    ASSERT_NE(clients[c], nullptr) << "client " << c;
    statements[c] = KelDBC_CreateStm(clients[c]);
    ASSERT_GT(statements[c], 0);
  }
  ASSERT_TRUE(run(clients[0], statements[0], "CREATE TABLE visits (client INTEGER, server INTEGER)"));
  // Turns: every client writes while all are connected, through its server.
  for (int round = 0; round < 2; ++round)
    for (int c = 0; c < 2 * kPerServer; ++c)
      EXPECT_TRUE(run(clients[c], statements[c],
                      "INSERT INTO visits VALUES (" + std::to_string(c) + ", " +
                          std::to_string(c % 2) + ")"))
          << "client " << c;
  for (int c = 0; c < 2 * kPerServer; ++c) {
    EXPECT_EQ(single(clients[c], statements[c], "SELECT CAST(count(*) AS INTEGER) FROM visits"),
              std::to_string(2 * 2 * kPerServer))
        << "client " << c;
    // What the other server's clients wrote, read through this one.
    EXPECT_EQ(single(clients[c], statements[c],
                     "SELECT CAST(count(*) AS INTEGER) FROM visits WHERE server <> " +
                         std::to_string(c % 2)),
              std::to_string(2 * kPerServer))
        << "client " << c;
  }
  // A reader half way through its rows on one server holds up no writer on
  // the other.
  ASSERT_TRUE(run(clients[0], statements[0], "SELECT client FROM visits ORDER BY client"));
  EXPECT_EQ(KelDBC_CursorNext(clients[0], statements[0]), 1);
  EXPECT_TRUE(run(clients[1], statements[1], "DELETE FROM visits WHERE client = 5"));
  int rows = 1;
  while (rows < 100 && KelDBC_CursorNext(clients[0], statements[0]) > 0)
    ++rows;
  EXPECT_EQ(rows, 2 * 2 * kPerServer); // the reader's snapshot
  EXPECT_EQ(single(clients[0], statements[0], "SELECT CAST(count(*) AS INTEGER) FROM visits"),
            std::to_string(2 * 2 * kPerServer - 2));
  for (KelDBC_Handle client : clients)
    EXPECT_EQ(KelDBC_Disconnect(client), 1);
}

TEST_F(SharedPostgres, ATransactionsWritesReachTheOtherServerWhenItCommits) {
  KelDBC_Handle writer = connect(0), reader = connect(1);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  const std::int32_t w = KelDBC_CreateStm(writer), r = KelDBC_CreateStm(reader);
  ASSERT_TRUE(run(writer, w, "CREATE TABLE ledger (amount INTEGER)"));
  ASSERT_TRUE(run(writer, w, "INSERT INTO ledger VALUES (1)"));
  const std::string sum = "SELECT CAST(sum(amount) AS INTEGER) FROM ledger";
  ASSERT_EQ(single(reader, r, sum), "1");

  // Rolled back: never seen through the other server.
  ASSERT_TRUE(run(writer, w, "BEGIN"));
  EXPECT_TRUE(run(writer, w, "INSERT INTO ledger VALUES (10)"));
  EXPECT_EQ(single(writer, w, sum), "11");
  EXPECT_EQ(single(reader, r, sum), "1");
  EXPECT_TRUE(run(writer, w, "ROLLBACK"));
  EXPECT_EQ(single(reader, r, sum), "1");

  // Committed: seen through the other server from the commit on, not before.
  ASSERT_TRUE(run(writer, w, "BEGIN"));
  EXPECT_TRUE(run(writer, w, "INSERT INTO ledger VALUES (100)"));
  EXPECT_TRUE(run(writer, w, "UPDATE ledger SET amount = amount + 1000 WHERE amount = 1"));
  EXPECT_EQ(single(reader, r, sum), "1");
  EXPECT_TRUE(run(reader, r, "INSERT INTO ledger VALUES (20000)")); // not held up by the writer
  EXPECT_EQ(single(reader, r, sum), "20001");
  EXPECT_TRUE(run(writer, w, "COMMIT"));
  EXPECT_EQ(single(reader, r, sum), "21101");
  EXPECT_EQ(single(writer, w, sum), "21101");

  EXPECT_EQ(KelDBC_Disconnect(writer), 1);
  EXPECT_EQ(KelDBC_Disconnect(reader), 1);
}

} // namespace
} // namespace kelserver::test
