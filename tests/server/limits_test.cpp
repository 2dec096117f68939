// kelserver's bounds on what one client may take: time of a statement,
// time without a login or without a request, memory, password checks,
// work whose client has gone, and the stop under a busy client.
#include "raw_client.h"
#include "server_process.h"

#include "messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace kelserver::test {
namespace {

using namespace keldbc;
using Clock = std::chrono::steady_clock;

// Counts far beyond any time a test waits; only an interruption ends it.
const char *kEndless = "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                       "WHERE n < 10000000000) SELECT count(*) FROM c";

bool logIn(RawClient &client, int port, const std::string &user = kUser,
           const std::string &password = kPassword, const char *from = nullptr,
           RawExchange *login = nullptr) {
  if (!client.connect(port, from))
    return false;
  const RawExchange exchange =
      client.call(DBC_CONNECT, loginBody(true, false, "db1", "here", user, password));
  if (login)
    *login = exchange;
  return exchange.complete && exchange.done.value != 0;
}

// CPU seconds the process has used (user and system), from /proc.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14)
      user = std::stoull(field);
    if (i == 15)
      system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The process's peak resident memory in kilobytes (VmHWM), from /proc.
long peakMemoryKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stol(line.substr(6));
  return -1;
}

TEST(Limits, AStatementBeyondItsTimeoutEndsWithS1T00AndTheSessionGoesOn) {
  ServerProcess server({"--statement-timeout", "1"});
  ASSERT_TRUE(server.started()) << server.log();
  RawClient client;
  ASSERT_TRUE(logIn(client, server.port()));
  const std::int32_t id = createStatement(client);
  const RawExchange endless = client.call(DBC_EXEC_DIRECT, textBody(id, kEndless));
  ASSERT_TRUE(endless.complete);
  EXPECT_EQ(endless.done.value, 0);
  ASSERT_EQ(endless.errors.size(), 1u);
  EXPECT_EQ(endless.errors[0].sqlState(), "S1T00");
  EXPECT_TRUE(execDirect(client, id, "SELECT 1"));
}

TEST(Limits, WorkOfAClientThatClosesStopsAndFreesTheCpu) {
  ServerProcess server;
  ASSERT_TRUE(server.started()) << server.log();
  {
    RawClient client;
    ASSERT_TRUE(logIn(client, server.port()));
    const std::int32_t id = createStatement(client);
    ASSERT_TRUE(client.send(DBC_EXEC_DIRECT, textBody(id, kEndless)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // The server logs the interruption; then it uses (almost) no CPU.
  bool logged = false;
  for (int i = 0; i < 50 && !logged; ++i) {
    logged = server.log().find("the client has gone") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(logged) << server.log();
  const double before = cpuSeconds(server.pid());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(cpuSeconds(server.pid()) - before, 0.5);
  RawClient next;
  EXPECT_TRUE(logIn(next, server.port()));
}

TEST(Limits, ConnectionsWithoutALoginAreDroppedAndARealClientGetsIn) {
  ServerProcess server({"--login-timeout", "1", "--max-connections", "3", "--idle-timeout", "2"});
  ASSERT_TRUE(server.started()) << server.log();
  // The start's probe connection has ended before these come.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Each of its own address, so none gives way to a newcomer.
  RawClient silent[3];
  const char *addresses[] = {"127.0.0.3", "127.0.0.4", "127.0.0.5"};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(silent[i].connect(server.port(), addresses[i]));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // While they hold every slot, a real client is turned away.
  RawClient early;
  RawExchange refused;
  EXPECT_FALSE(logIn(early, server.port(), kUser, kPassword, nullptr, &refused));
  ASSERT_FALSE(refused.errors.empty());
  EXPECT_EQ(refused.errors[0].text(), "Too many connections");
  // One that sends a request other than a login does not stay either.
  EXPECT_EQ(silent[0].call(DBC_CREATE_STM, {}).errors.at(0).sqlState(), "08003");
  for (RawClient &client : silent)
    EXPECT_TRUE(client.closedByServer(5000));
  EXPECT_NE(server.log().find("no login within the login timeout"), std::string::npos);

  RawClient real;
  ASSERT_TRUE(logIn(real, server.port()));
  // Logged in, it may stay idle up to the idle timeout, and not beyond.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_TRUE(execDirect(real, createStatement(real), "SELECT 1"));
  EXPECT_TRUE(real.closedByServer(5000));
  EXPECT_NE(server.log().find("idle beyond the idle timeout"), std::string::npos);
}

// Connections of one address that never log in give way to a newcomer
// when they hold every slot; logged-in sessions never do.
TEST(Limits, ConnectionsWithoutALoginGiveWayToANewcomer) {
  ServerProcess server({"--login-timeout", "30", "--max-connections", "4"});
  ASSERT_TRUE(server.started()) << server.log();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RawClient kept;
  ASSERT_TRUE(logIn(kept, server.port(), kUser, kPassword, "127.0.0.2"));
  RawClient silent[3];
  for (RawClient &client : silent)
    ASSERT_TRUE(client.connect(server.port(), "127.0.0.2"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RawClient real;
  RawExchange login;
  EXPECT_TRUE(logIn(real, server.port(), kUser, kPassword, "127.0.0.1", &login))
      << (login.errors.empty() ? "" : login.errors[0].text());
  EXPECT_TRUE(silent[0].closedByServer(2000));
  EXPECT_TRUE(execDirect(kept, createStatement(kept), "SELECT 1"));
  EXPECT_TRUE(execDirect(real, createStatement(real), "SELECT 1"));
}

TEST(Limits, TextsBoundBeyondTheSessionsMemoryAreRefused) {
  ServerProcess server({"--max-session-memory", "4"});
  ASSERT_TRUE(server.started()) << server.log();
  RawClient client;
  ASSERT_TRUE(logIn(client, server.port()));
  const std::int32_t id = createStatement(client);
  const std::string text(4000, 'b');
  std::string refusal;
  // 4 MB of 4 KB texts is about 1000 of them: the 2000th cannot fit.
  std::vector<std::int32_t> ids = {id};
  for (int i = 0; i < 5; ++i)
    ids.push_back(createStatement(client));
  for (int i = 0; i < 2000 && refusal.empty(); ++i) {
    const RawExchange bound =
        client.call(DBC_BIND_PARAM, textBody(ids[static_cast<std::size_t>(i) % ids.size()], text));
    if (bound.done.value == 0 && !bound.errors.empty())
      refusal = bound.errors[0].sqlState() + " " + bound.errors[0].text();
  }
  EXPECT_EQ(refusal, "S1001 Session memory limit exceeded");
  // Deleting the statements gives the memory back.
  for (std::int32_t each : ids)
    client.call(DBC_DELETE_STM, numbersBody({each}));
  const std::int32_t fresh = createStatement(client);
  EXPECT_EQ(client.call(DBC_BIND_PARAM, textBody(fresh, text)).done.value, 1);
  // SQLite's own memory counts too: results held open by several statements
  // run out of it, the session does not.
  std::string held;
  for (int i = 0; i < 10 && held.empty(); ++i) {
    const RawExchange open = client.call(
        DBC_EXEC_DIRECT, textBody(createStatement(client), "SELECT randomblob(900000)"));
    if (!open.errors.empty())
      held = open.errors[0].sqlState() + " " + open.errors[0].text();
  }
  EXPECT_EQ(held, "S1001 Session memory limit exceeded");
  EXPECT_TRUE(execDirect(client, createStatement(client), "SELECT 1"));
}

TEST(Limits, StopEndsASessionWhoseClientKeepsSending) {
  ServerProcess server;
  ASSERT_TRUE(server.started()) << server.log();
  RawClient client;
  ASSERT_TRUE(logIn(client, server.port()));
  const std::int32_t id = createStatement(client);
  std::atomic<bool> done{false};
  std::atomic<int> answered{0};
  std::thread sender([&] {
    // Sends ahead of the replies, so a request is always waiting.
    for (int i = 0; i < 100000 && !done; ++i) {
      if (!client.send(DBC_EXEC_DIRECT, textBody(id, "SELECT 1")))
        break;
      RawReply reply;
      if (i > 4 && !client.receive(&reply, 2000))
        break;
      ++answered;
    }
  });
  while (answered < 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const int status = server.stop(SIGTERM, 5000);
  done = true;
  sender.join();
  ASSERT_NE(status, -1) << "still running";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Many clients of one address send wrong passwords for a user whose hash
// takes 64 MB; the server checks two at a time, delays that address, and
// still lets a client of another address in. Prints the peak memory.
TEST(Limits, ALoginFloodIsPacedAndBoundedInMemory) {
  ServerProcess server;
  ASSERT_TRUE(server.started()) << server.log();
  ASSERT_TRUE(setUser(server.dataDir(), "costly", "real secret", {}));
  std::atomic<bool> done{false};
  std::atomic<int> attempts{0};
  std::vector<std::thread> flood;
  for (int t = 0; t < 24; ++t)
    flood.emplace_back([&] {
      for (int i = 0; i < 200 && !done; ++i) {
        RawClient client;
        logIn(client, server.port(), "costly", "wrong", "127.0.0.2");
        ++attempts;
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto start = Clock::now();
  RawClient real;
  RawExchange login;
  const bool admitted = logIn(real, server.port(), kUser, kPassword, "127.0.0.1", &login);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  done = true;
  for (std::thread &thread : flood)
    thread.join();
  const long peak = peakMemoryKb(server.pid());
  std::printf("login flood: %d attempts, a real login took %lld ms, server peak memory "
              "(VmHWM) %ld kB\n",
              attempts.load(), static_cast<long long>(took.count()), peak);
  EXPECT_TRUE(admitted) << (login.errors.empty() ? "" : login.errors[0].text());
  EXPECT_GT(peak, 0);
  // Two checks of 64 MB at once, and the server's own few megabytes.
  EXPECT_LT(peak, 300 * 1024);
  EXPECT_TRUE(server.running());
}

// A refusal takes as long for an unknown user as for a wrong password,
// whatever the cost of the user's stored hash.
TEST(Limits, RefusalsTakeTheSameTimeWhateverTheHash) {
  ServerProcess server;
  ASSERT_TRUE(server.started()) << server.log();
  ASSERT_TRUE(setUser(server.dataDir(), "costly", "real secret", {}));
  int address = 10;
  // Each attempt from an address of its own, so no delay for failures adds in.
  auto refusalMs = [&](const char *user) {
    const std::string from = "127.0.0." + std::to_string(address++);
    RawClient client;
    const auto start = Clock::now();
    EXPECT_FALSE(logIn(client, server.port(), user, "wrong", from.c_str()));
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  refusalMs("costly"); // the server learns how long the costliest check takes
  double unknown = 0, cheap = 0, costly = 0;
  for (int i = 0; i < 3; ++i) {
    unknown += refusalMs("nobody");
    cheap += refusalMs(kUser);
    costly += refusalMs("costly");
  }
  std::printf("refusal times over 3 tries: unknown user %.0f ms, low-cost user %.0f ms, "
              "interactive user %.0f ms\n",
              unknown, cheap, costly);
  EXPECT_GT(cheap, 0.6 * costly);
  EXPECT_GT(unknown, 0.6 * costly);
  EXPECT_GT(costly, 0.6 * unknown);
}

} // namespace
} // namespace kelserver::test
