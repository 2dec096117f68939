// kelserver --postgres under its limits: a large result read with bounded
// memory, rows held without a cursor beyond the session's memory, the statement
// timeout and a vanished client cancelling PostgreSQL's work, and a
// PostgreSQL session that ends under a client.
#include "postgres_gateway.h"

#include "layouts.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kelserver::test {
namespace {

using namespace keldbc;

#define REQUIRE_GATEWAY(gateway) \
  ASSERT_TRUE((gateway).problem().empty()) << (gateway).problem()

// How long the statements that build large results may take: PostgreSQL
// makes a held cursor's whole result before its first row, seconds on a
// loaded machine.
constexpr int kLargeResultMs = 60000;

// The process's peak resident memory in kB (VmHWM), 0 when unknown.
long peakMemoryKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stol(line.substr(6));
  return 0;
}

// Under AddressSanitizer freed memory waits in a quarantine, which a
// server that reads batch after batch shows as growth of its peak; the
// servers started after this call reuse freed memory at once, as they do
// in a plain build.
void reuseFreedMemoryAtOnce() {
#if defined(__SANITIZE_ADDRESS__)
  const char *options = std::getenv("ASAN_OPTIONS");
  std::string value = options ? options : "";
  value += std::string(value.empty() ? "" : ":") +
           "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
  setenv("ASAN_OPTIONS", value.c_str(), 1);
#endif
}

// Polls the test database as the superuser until query's first value is
// expected, for up to timeoutMs; the last value seen.
std::string awaitValue(const Gateway &gateway, const std::string &sql, const std::string &expected,
                       int timeoutMs) {
  std::string value;
  for (int waited = 0; waited <= timeoutMs; waited += 100) {
    value = gateway.adminValue(sql);
    if (value == expected)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return value;
}

std::string sleepersOf(const Gateway &gateway) {
  return "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + gateway.database() +
         "' AND state = 'active' AND query LIKE '%pg_sleep(60)%' AND pid <> pg_backend_pid()";
}

TEST(PostgresLimits, ALargeResultIsReadWithBoundedServerMemory) {
  reuseFreedMemoryAtOnce();
  Gateway gateway;
  REQUIRE_GATEWAY(gateway);
  RawClient client;
  ASSERT_TRUE(gateway.logIn(client));
  std::vector<Row> rows;
  std::string error;
  ASSERT_TRUE(query(client, "SELECT 1", {}, &rows, &error)) << error;
  const long before = peakMemoryKb(gateway.server().pid());

  constexpr int kRows = 200000, kWidth = 500; // 100 MB of text
  const std::int32_t id = createStatement(client);
  ASSERT_TRUE(execDirect(client, id,
                         "SELECT g, repeat('x', " + std::to_string(kWidth) +
                             ") FROM generate_series(1, " + std::to_string(kRows) + ") AS g",
                         kLargeResultMs));
  // Many requests in flight at once, so the test does not wait on every
  // round trip.
  constexpr int kInFlight = 200;
  std::int32_t lastRow = 0;
  for (int sent = 0; sent < kRows + 1; sent += kInFlight) {
    const int batch = std::min(kInFlight, kRows + 1 - sent);
    for (int i = 0; i < batch; ++i)
      ASSERT_TRUE(client.send(DBC_CURSOR_NEXT, numbersBody({id})));
    for (int i = 0; i < batch; ++i) {
      RawReply reply;
      ASSERT_TRUE(client.receive(&reply));
      if (reply.value > 0) {
        ASSERT_EQ(reply.value, lastRow + 1);
        lastRow = reply.value;
      }
    }
    if (lastRow > 0 && lastRow < kRows && lastRow % 50000 == 0) {
      const RawExchange value = client.call(DBC_GET_VALUE, numbersBody({id, lastRow, 2}));
      ASSERT_TRUE(value.complete);
      EXPECT_EQ(value.done.textAt(valueReply::kData), std::string(255, 'x'));
    }
  }
  EXPECT_EQ(lastRow, kRows);
  EXPECT_EQ(client.call(DBC_ROW_COUNT, numbersBody({id})).done.value, kRows);
  const long after = peakMemoryKb(gateway.server().pid());
  std::printf("kelserver peak memory: %ld kB before, %ld kB after reading %d rows of %d bytes\n",
              before, after, kRows, kWidth);
  ASSERT_GT(before, 0);
  EXPECT_LT(after - before, 32 * 1024);
}

TEST(PostgresLimits, LongValuesAreCutBeforeTheyReachTheServer) {
  reuseFreedMemoryAtOnce();
  Gateway gateway;
  REQUIRE_GATEWAY(gateway);
  RawClient client;
  ASSERT_TRUE(gateway.logIn(client));
  std::vector<Row> rows;
  std::string error;
  ASSERT_TRUE(query(client, "SELECT 1", {}, &rows, &error)) << error;
  const long before = peakMemoryKb(gateway.server().pid());
  // 64 MB values, each of a type that can hold them, with a short one
  // beside them, and an array (a type without a mapping, sent as text)
  // whose text runs to 32 MB.
  const std::int32_t id = createStatement(client);
  ASSERT_TRUE(execDirect(client, id,
                         "SELECT repeat('t', 64 << 20), convert_to(repeat('b', 64 << 20), "
                         "'UTF8'), to_json(repeat('j', 64 << 20)), 'short'::text, "
                         "array_fill(7, ARRAY[16 << 20])",
                         kLargeResultMs));
  ASSERT_EQ(client.call(DBC_CURSOR_NEXT, numbersBody({id})).done.value, 1);
  struct Case {
    std::int32_t column;
    std::string text;
    bool cut;
  };
  std::string hexOfB;
  std::string arrayText = "{";
  for (int i = 0; i < 127; ++i) {
    hexOfB += "62";
    arrayText += "7,";
  }
  for (const Case &c : {Case{1, std::string(255, 't'), true}, Case{2, hexOfB, true},
                        Case{3, "\"" + std::string(254, 'j'), true}, Case{4, "short", false},
                        Case{5, arrayText, true}}) {
    SCOPED_TRACE(c.column);
    const RawExchange value = client.call(DBC_GET_VALUE, numbersBody({id, 1, c.column}));
    ASSERT_TRUE(value.complete);
    EXPECT_EQ(value.done.value, 1);
    EXPECT_EQ(value.done.textAt(valueReply::kData), c.text);
    EXPECT_EQ(value.errors.size(), c.cut ? 1u : 0u);
    if (c.cut) {
      ASSERT_EQ(value.errors.size(), 1u);
      EXPECT_EQ(value.errors[0].sqlState(), "01004");
    }
  }
  const long after = peakMemoryKb(gateway.server().pid());
  std::printf("kelserver peak memory: %ld kB before, %ld kB after four long values\n",
              before, after);
  EXPECT_LT(after - before, 16 * 1024);
}

TEST(PostgresLimits, RowsHeldWithoutACursorAreBoundedAndTheirStatementUndone) {
  Gateway gateway({"--max-session-memory", "8"});
  REQUIRE_GATEWAY(gateway);
  ASSERT_TRUE(gateway.admin("CREATE TABLE wide (id integer, body text);"
                            "ALTER TABLE wide OWNER TO " + gateway.role()));
  RawClient client;
  ASSERT_TRUE(gateway.logIn(client));
  std::vector<Row> rows;
  std::string error;
  EXPECT_FALSE(query(client,
                     "INSERT INTO wide SELECT g, repeat('y', 1000) FROM generate_series(1, 40000) "
                     "AS g RETURNING body",
                     {}, &rows, &error));
  EXPECT_EQ(error.substr(0, 5), "S1001") << error;
  EXPECT_EQ(gateway.adminValue("SELECT count(*) FROM wide"), "0");
  // Within the bound, the rows come and the write stays.
  ASSERT_TRUE(query(client, "INSERT INTO wide VALUES (1, 'a'), (2, 'b') RETURNING id", {}, &rows,
                    &error))
      << error;
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(gateway.adminValue("SELECT count(*) FROM wide"), "2");
}

TEST(PostgresLimits, OpenCursorsCountAgainstTheSessionMemory) {
  Gateway gateway({"--max-session-memory", "8"});
  REQUIRE_GATEWAY(gateway);
  RawClient client;
  ASSERT_TRUE(gateway.logIn(client));
  std::vector<std::int32_t> ids;
  std::string refused;
  for (int i = 0; i < 250 && refused.empty(); ++i) {
    const std::int32_t id = createStatement(client);
    ASSERT_GT(id, 0);
    ids.push_back(id);
    const RawExchange exchange = client.call(
        DBC_EXEC_DIRECT, textBody(id, "SELECT repeat('x', 200) FROM generate_series(1, 5000)"));
    ASSERT_TRUE(exchange.complete);
    if (!exchange.errors.empty())
      refused = exchange.errors[0].sqlState() + " " + exchange.errors[0].text();
  }
  EXPECT_EQ(refused.substr(0, 5), "S1001") << refused;
  // What the closed cursors held is given back.
  for (std::int32_t id : ids)
    client.call(DBC_DELETE_STM, numbersBody({id}));
  std::vector<Row> rows;
  std::string error;
  EXPECT_TRUE(query(client, "SELECT repeat('x', 200) FROM generate_series(1, 5000)", {}, &rows,
                    &error, 10))
      << error;
}

TEST(PostgresLimits, TheStatementTimeoutCancelsPostgresWork) {
  Gateway gateway({"--statement-timeout", "1"});
  REQUIRE_GATEWAY(gateway);
  RawClient client;
  ASSERT_TRUE(gateway.logIn(client));
  for (const char *sql : {"SELECT pg_sleep(60)", "SELECT 1 FROM pg_sleep(60) RETURNING 1",
                          "DO $$ BEGIN PERFORM pg_sleep(60); END $$"}) {
    SCOPED_TRACE(sql);
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t id = createStatement(client);
    const RawExchange exchange = client.call(DBC_EXEC_DIRECT, textBody(id, sql));
    if (std::string(sql).find("RETURNING") != std::string::npos) {
      // Not valid SQL: refused before it runs.
      EXPECT_EQ(exchange.errors.at(0).sqlState(), "37000");
      continue;
    }
    ASSERT_TRUE(exchange.complete);
    ASSERT_EQ(exchange.errors.size(), 1u);
    EXPECT_EQ(exchange.errors[0].sqlState(), "S1T00");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(awaitValue(gateway, sleepersOf(gateway), "0", 5000), "0");
  }
  std::vector<Row> rows;
  std::string error;
  EXPECT_TRUE(query(client, "SELECT 1", {}, &rows, &error)) << error;
}

TEST(PostgresLimits, AClientThatGoesHasItsPostgresWorkCancelled) {
  Gateway gateway;
  REQUIRE_GATEWAY(gateway);
  RawClient client;
  ASSERT_TRUE(gateway.logIn(client));
  const std::int32_t id = createStatement(client);
  ASSERT_TRUE(client.send(DBC_EXEC_DIRECT, textBody(id, "SELECT pg_sleep(60)")));
  ASSERT_EQ(awaitValue(gateway, sleepersOf(gateway), "1", 5000), "1");
  client.disconnect();
  EXPECT_EQ(awaitValue(gateway, sleepersOf(gateway), "0", 5000), "0");
  for (int waited = 0; waited < 5000 && gateway.server().log().find("the client has gone") ==
                                            std::string::npos;
       waited += 100)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(gateway.server().log().find("the client has gone"), std::string::npos);
}

TEST(PostgresLimits, APostgresSessionThatEndsGivesErrorsNotACrash) {
  Gateway gateway;
  REQUIRE_GATEWAY(gateway);
  RawClient client;
  ASSERT_TRUE(gateway.logIn(client));
  const std::int32_t open = createStatement(client);
  ASSERT_TRUE(execDirect(client, open, "SELECT g FROM generate_series(1, 5000) AS g"));
  ASSERT_TRUE(gateway.admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                            "datname = '" + gateway.database() + "' AND pid <> pg_backend_pid()"));
  std::vector<Row> rows;
  std::string error;
  EXPECT_FALSE(query(client, "SELECT 1", {}, &rows, &error));
  EXPECT_EQ(error.substr(0, 5), "08S01") << error;
  // Reading on past the first batch of the open cursor fails the same way.
  RawExchange next;
  for (int i = 0; i < 5001; ++i) {
    next = client.call(DBC_CURSOR_NEXT, numbersBody({open}));
    if (!next.complete || next.done.value <= 0)
      break;
  }
  ASSERT_TRUE(next.complete);
  EXPECT_EQ(next.errors.at(0).sqlState(), "08S01");
  EXPECT_TRUE(gateway.server().running());
  RawClient again;
  EXPECT_TRUE(gateway.logIn(again));
  EXPECT_TRUE(query(again, "SELECT 1", {}, &rows, &error)) << error;
}

} // namespace
} // namespace kelserver::test
