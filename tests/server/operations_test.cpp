// kelserver as an operator sees it: many clients, limits, stopping.
#include "raw_client.h"
#include "server_process.h"

#include "messages.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace kelserver::test {
namespace {

using namespace keldbc;

// Starts kelserver processes through ServerProcess and drives them over the wire with RawClient.
// It checks what an operator relies on: many writers on one database, the connection and statement
// limits, a clean exit on SIGINT and SIGTERM, a prompt stop while a statement waits on a lock, and
// the --help text. Each test owns its own server, so no state passes between tests. logIn connects
// and sends one DBC_CONNECT for the database named shared. It copies the exchange into login when
// one is given, so a test can read the refusal's errors. It succeeds only when the exchange
// completed with a nonzero done value.
bool logIn(RawClient &client, int port, RawExchange *login = nullptr) {
  RawExchange exchange;
  if (!client.connect(port))
    return false;
  exchange = client.call(DBC_CONNECT, loginBody(true, false, "shared", "here", kUser, kPassword));
  if (login)
    *login = exchange;
  return exchange.complete && exchange.done.value != 0;
}

TEST(Operations, ManyClientsWriteOneDatabaseAtOnce) {
  ServerProcess server;
  ASSERT_TRUE(server.started()) << server.log();
  {
    RawClient setup;
    ASSERT_TRUE(logIn(setup, server.port()));
    ASSERT_TRUE(execDirect(setup, createStatement(setup), "CREATE TABLE hits (client, n)"));
  }
  constexpr int kClients = 8, kRows = 20;
  // Atomic because all eight threads increment it at once; only inserts that succeed count, so any
  // lost write shows as a total below 160.
  std::atomic<int> inserted{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      RawClient client;
      // A failed login ends the thread quietly; the shortfall then shows up in the count check
      // instead.
      if (!logIn(client, server.port()))
        return;
      const std::int32_t id = createStatement(client);
      for (int n = 0; n < kRows; ++n)
        if (execDirect(client, id,
                       "INSERT INTO hits VALUES (" + std::to_string(c) + ", " + std::to_string(n) + ")"))
          ++inserted;
    });
  for (std::thread &client : clients)
    client.join();
  EXPECT_EQ(inserted.load(), kClients * kRows) << server.log();

  RawClient reader;
  ASSERT_TRUE(logIn(reader, server.port()));
  const std::int32_t id = createStatement(reader);
  // Each row's pair, such as client 3 and n 17 giving '3-17', is distinct, so 8 × 20 = 160
  // distinct pairs means every client wrote every one of its rows.
  ASSERT_TRUE(execDirect(reader, id, "SELECT count(DISTINCT client || '-' || n) FROM hits"));
  ASSERT_EQ(reader.call(DBC_CURSOR_NEXT, numbersBody({id})).done.value, 1);
  const RawExchange count = reader.call(DBC_GET_VALUE, numbersBody({id, 1, 1}));
  // The count is read as a big-endian 32-bit integer at the reply's data offset.
  EXPECT_EQ(count.done.reader().be32(valueReply::kData), std::uint32_t{kClients * kRows});
}

TEST(Operations, ConnectionsBeyondTheLimitAreRefusedUntilOneEnds) {
  ServerProcess server({"--max-connections", "2"});
  ASSERT_TRUE(server.started()) << server.log();
  RawClient first, second, third;
  ASSERT_TRUE(logIn(first, server.port()));
  ASSERT_TRUE(logIn(second, server.port()));
  RawExchange refused;
  // The third login over the limit of two must fail with exactly one 08004 error, after which the
  // server closes that socket.
  EXPECT_FALSE(logIn(third, server.port(), &refused));
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_EQ(refused.errors[0].sqlState(), "08004");
  EXPECT_TRUE(third.closedByServer());

  first.disconnect();
  // The server notices the end within about a second.
  bool admitted = false;
  // Up to 40 tries with 100 ms pauses, about 4 s, give the server time to notice the first
  // disconnect; each failed try's client is dropped at the end of its pass.
  for (int attempt = 0; attempt < 40 && !admitted; ++attempt) {
    RawClient next;
    admitted = logIn(next, server.port());
    if (!admitted)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(admitted);
}

TEST(Operations, StatementsBeyondTheLimitAreRefused) {
  ServerProcess server({"--max-statements", "2"});
  ASSERT_TRUE(server.started()) << server.log();
  RawClient client;
  ASSERT_TRUE(logIn(client, server.port()));
  const std::int32_t first = createStatement(client);
  EXPECT_GT(first, 0);
  EXPECT_GT(createStatement(client), first);
  // A third create goes past the limit of two and must give done value 0 and one S1014 error;
  // deleting the first statement then frees a slot.
  const RawExchange third = client.call(DBC_CREATE_STM, {});
  EXPECT_EQ(third.done.value, 0);
  ASSERT_EQ(third.errors.size(), 1u);
  EXPECT_EQ(third.errors[0].sqlState(), "S1014");
  EXPECT_EQ(client.call(DBC_DELETE_STM, numbersBody({first})).done.value, 1);
  EXPECT_GT(createStatement(client), 0);
}

TEST(Operations, StopsCleanlyOnSigintAndSigtermWithClientsConnected) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    ServerProcess server;
    ASSERT_TRUE(server.started()) << server.log();
    RawClient idle, halfway;
    ASSERT_TRUE(logIn(idle, server.port()));
    ASSERT_TRUE(logIn(halfway, server.port()));
    // Raw bytes are written without waiting for a reply, so the stop happens while this connection
    // has sent something and had no answer.
    ASSERT_TRUE(halfway.sendRaw(Bytes{0x0D, 0xBC, 0x00, 0x40}));
    // stop gives -1 if the process still runs, otherwise a wait status, which must show a normal
    // exit with code 0.
    const int status = server.stop(signal);
    ASSERT_NE(status, -1) << "still running";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(idle.closedByServer(1000));
    EXPECT_NE(server.log().find("stopped"), std::string::npos);
  }
}

// A statement that waits for a write lock held outside the server gives up
// as soon as the server stops, rather than after the whole busy timeout (5 s).
TEST(Operations, StopDoesNotWaitForAStatementWaitingOnALock) {
  ServerProcess server;
  ASSERT_TRUE(server.started()) << server.log();
  RawClient waiter;
  ASSERT_TRUE(logIn(waiter, server.port()));
  const std::int32_t id = createStatement(waiter);
  ASSERT_TRUE(execDirect(waiter, id, "CREATE TABLE locked (n INTEGER)"));

  sqlite3 *holder = nullptr;
  // A separate SQLite handle opens the server's file for the database shared, and BEGIN IMMEDIATE
  // holds its write lock until the handle is closed.
  ASSERT_EQ(sqlite3_open((server.dataDir() + "/shared.db").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_TRUE(waiter.send(DBC_EXEC_DIRECT, textBody(id, "INSERT INTO locked VALUES (1)")));
  RawReply early;
  // No reply within 300 ms shows the insert is blocked on the lock.
  EXPECT_FALSE(waiter.receive(&early, 300)) << "the insert did not wait for the lock";

  const auto start = std::chrono::steady_clock::now();
  const int status = server.stop(SIGTERM);
  const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  // The lock is released only after the stop is timed, so releasing it cannot be what let the
  // server finish.
  sqlite3_close(holder);
  ASSERT_NE(status, -1) << "still running";
  EXPECT_TRUE(WIFEXITED(status));
  // 2500 ms is half the 5 s busy timeout, so waiting out the whole timeout would fail.
  EXPECT_LT(tookMs, 2500);
}

TEST(Operations, HelpDescribesEveryFlag) {
  const std::string command = std::string(serverProgram()) + " --help";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe))
    text += buffer;
  // pclose gives the command's exit status, which must be zero for --help; each flag, and the
  // phrase user set, must then appear somewhere in the text.
  EXPECT_EQ(pclose(pipe), 0);
  for (const char *flag :
       {"--data", "--listen", "--port", "--max-connections", "--max-statements",
        "--request-timeout", "--login-timeout", "--idle-timeout", "--statement-timeout",
        "--max-session-memory", "--max-value-size", "--max-hashing", "--databases",
        "--read-only", "user set"})
    EXPECT_NE(text.find(flag), std::string::npos) << flag;
}

} // namespace
} // namespace kelserver::test
