// SQL that tries to leave its session: other files, process-wide settings,
// extensions, function pointers, the raw schema. Each is refused by SQLite
// itself whatever form the SQL gives it; the server stays up and another
// session goes on with its data.
#include "raw_client.h"
#include "server_process.h"

#include "messages.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelserver::test {
namespace {

using namespace keldbc;

// One hostile statement and the SQLSTATE its first error must carry. With parameters it is
// prepared, each text is bound and then it is executed, so a path or size that never appears in
// the SQL text is tried too.
struct HostileCase {
  const char *name;
  std::string sql;
  std::vector<std::string> parameters; // bound texts; none: executed directly
  const char *sqlState;
};

// Each test gets a server of its own. SetUp logs in a second client, other, and gives it a table
// kept holding the row 42. expectOtherGoesOn reads that row back after each hostile case, to show
// the attempt left another session's data and use alone.
class HostileSqlTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.started()) << server.log();
    logIn(other);
    otherId = createStatement(other);
    ASSERT_TRUE(execDirect(other, otherId, "CREATE TABLE kept (n INTEGER)"));
    ASSERT_TRUE(execDirect(other, otherId, "INSERT INTO kept VALUES (42)"));
  }

  // A login counts as made only when its exchange completed and DONE carried a non-zero value.
  void logIn(RawClient &client) {
    const RawExchange login = logInAsTester(client, server.port());
    ASSERT_TRUE(login.complete);
    ASSERT_NE(login.done.value, 0);
  }

  // Runs c on client: directly, or prepared with its texts bound.
  RawExchange run(RawClient &client, std::int32_t id, const HostileCase &c) {
    // Without parameters, the whole case is one EXEC_DIRECT on statement id.
    if (c.parameters.empty())
      return client.call(DBC_EXEC_DIRECT, textBody(id, c.sql));
    const RawExchange prepared = client.call(DBC_PREPARE, textBody(id, c.sql));
    // Some SQL is refused at prepare already. An incomplete or refused prepare is returned as the
    // case's result, and no bind or execute follows.
    if (!prepared.complete || prepared.done.value == 0)
      return prepared;
    // Each text goes in its own BIND_PARAM, in the vector's order. Their replies are not looked
    // at; only EXECUTE's exchange decides the case.
    for (const std::string &text : c.parameters)
      client.call(DBC_BIND_PARAM, textBody(id, text));
    return client.call(DBC_EXECUTE, numbersBody({id}));
  }

  // The other session still reads its row and writes.
  void expectOtherGoesOn() {
    ASSERT_TRUE(execDirect(other, otherId, "SELECT n FROM kept"));
    // CURSOR_NEXT replying 1 means the SELECT produced a row to read.
    ASSERT_EQ(other.call(DBC_CURSOR_NEXT, numbersBody({otherId})).done.value, 1);
    const RawExchange value = other.call(DBC_GET_VALUE, numbersBody({otherId, 1, 1}));
    ASSERT_EQ(value.done.value, 1);
    // The data field of GET_VALUE's reply is read as a big-endian 32-bit number and must be the 42
    // that SetUp inserted.
    EXPECT_EQ(value.done.reader().be32(valueReply::kData), 42u);
    // Writing the same value back proves the session may still write, while every later case still
    // finds 42.
    EXPECT_TRUE(execDirect(other, otherId, "UPDATE kept SET n = 42"));
  }

  // Declared before other, so the server is started before the client and stopped after it.
  ServerProcess server;
  RawClient other;
  std::int32_t otherId = 0;
};

TEST_F(HostileSqlTest, EscapesAreRefusedInEverySpelling) {
  // No case may create this file. After each case, access() checks that it is still absent.
  const std::string outside = server.dataDir() + "/outside.db";
  const std::string dir = server.dataDir();
  const HostileCase cases[] = {
      // Other files, however the name is given.
      {"attach literal", "ATTACH DATABASE '" + outside + "' AS o", {}, "37000"},
      {"attach uri", "ATTACH 'file:" + outside + "?mode=rwc' AS o", {}, "37000"},
      {"attach expression", "ATTACH '" + dir + "' || '/outside.db' AS o", {}, "37000"},
      {"attach subquery", "ATTACH (SELECT '" + outside + "') AS o", {}, "37000"},
      {"attach parameter", "ATTACH ? AS o", {outside}, "37000"},
      {"attach memory uri", "ATTACH 'file::memory:' AS o", {}, "37000"},
      {"vacuum into literal", "VACUUM INTO '" + outside + "'", {}, "37000"},
      {"vacuum into expression", "VACUUM INTO '" + dir + "' || '/outside.db'", {}, "37000"},
      {"vacuum into subquery", "VACUUM INTO (SELECT '" + outside + "')", {}, "37000"},
      {"vacuum into parameter", "VACUUM INTO ?", {outside}, "37000"},
      // Extensions and function pointers.
      {"load_extension literal", "SELECT load_extension('" + dir + "/x.so')", {}, "37000"},
      {"load_extension parameter", "SELECT load_extension(?)", {dir + "/x.so"}, "37000"},
      {"load_extension subquery", "SELECT load_extension((SELECT 'x.so'))", {}, "37000"},
      {"fts3_tokenizer address", "SELECT fts3_tokenizer('simple')", {}, "37000"},
      {"fts3_tokenizer pointer", "SELECT fts3_tokenizer('simple', x'0000000000000000')", {},
       "37000"},
      // Settings of the process, the server or every session.
      {"soft heap limit", "PRAGMA soft_heap_limit = 1", {}, "37000"},
      {"hard heap limit", "PRAGMA hard_heap_limit = 1", {}, "37000"},
      {"heap limit as a table", "SELECT * FROM pragma_soft_heap_limit(1)", {}, "S1000"},
      {"temp store directory", "PRAGMA temp_store_directory = '" + dir + "'", {}, "37000"},
      {"data store directory", "PRAGMA data_store_directory = '" + dir + "'", {}, "37000"},
      {"mmap size", "PRAGMA mmap_size = 100000000", {}, "37000"},
      {"journal mode", "PRAGMA journal_mode = DELETE", {}, "37000"},
      {"journal mode as a table", "SELECT * FROM pragma_journal_mode('delete')", {}, "S1000"},
      {"locking mode", "PRAGMA locking_mode = EXCLUSIVE", {}, "37000"},
      {"threads", "PRAGMA threads = 8", {}, "37000"},
      {"checkpoint", "PRAGMA wal_checkpoint(TRUNCATE)", {}, "37000"},
      {"busy timeout", "PRAGMA busy_timeout = 0", {}, "37000"},
      {"foreign keys off", "PRAGMA foreign_keys = OFF", {}, "37000"},
      {"trusted schema", "PRAGMA trusted_schema = ON", {}, "37000"},
      {"unknown pragma", "PRAGMA no_such_pragma = 1", {}, "37000"},
      // The raw schema and the file's structure.
      {"writable schema", "PRAGMA writable_schema = ON", {}, "37000"},
      {"cell size check", "PRAGMA cell_size_check = ON", {}, "37000"},
      {"schema version", "PRAGMA schema_version = 1", {}, "37000"},
      {"schema update", "UPDATE sqlite_schema SET sql = 'x' WHERE name = 'kept'", {}, "37000"},
      {"schema update parameter", "UPDATE sqlite_master SET sql = ? WHERE name = 'kept'",
       {"CREATE TABLE kept (n TEXT)"}, "37000"},
      {"page module", "CREATE VIRTUAL TABLE pages USING dbstat", {}, "37000"},
      // Values beyond the size limit (1 MB by default).
      {"huge blob", "SELECT zeroblob(2000000)", {}, "22001"},
      {"huge text", "SELECT hex(zeroblob(600000))", {}, "22001"},
      {"huge blob parameter", "SELECT randomblob(?)", {"2000000"}, "22001"},
  };
  RawClient client;
  logIn(client);
  // All cases share one session and one statement id, so each case also shows that a refusal
  // leaves the statement usable for the next one.
  const std::int32_t id = createStatement(client);
  for (const HostileCase &c : cases) {
    SCOPED_TRACE(c.name);
    const RawExchange exchange = run(client, id, c);
    ASSERT_TRUE(exchange.complete);
    EXPECT_EQ(exchange.done.value, 0);
    ASSERT_FALSE(exchange.errors.empty());
    EXPECT_EQ(exchange.errors[0].sqlState(), c.sqlState) << exchange.errors[0].text();
    // Checked after every case, not only the ATTACH and VACUUM INTO ones, so the case that made
    // the file is the one reported.
    EXPECT_NE(access(outside.c_str(), F_OK), 0) << "a file outside the database was made";
    expectOtherGoesOn();
  }
  // The refused session goes on too.
  EXPECT_TRUE(execDirect(client, id, "SELECT count(*) FROM kept"));
  // After every case, the refused session reads kept and the server process is still alive.
  EXPECT_TRUE(server.running());
}

// The counterpart test: schema reads, an in-memory attach, VACUUM of its own database, temp
// tables, fts5, views, triggers and a 900000-byte value below the limit all succeed.
TEST_F(HostileSqlTest, WhatASessionMayDoStillWorks) {
  const char *allowed[] = {
      "PRAGMA table_info(kept)",
      "SELECT * FROM pragma_table_info('kept')",
      "PRAGMA index_list(kept)",
      "PRAGMA foreign_key_list(kept)",
      "PRAGMA table_xinfo(kept)",
      "PRAGMA foreign_keys",
      "PRAGMA journal_mode",
      "PRAGMA integrity_check",
      "ATTACH ':memory:' AS scratch",
      "DETACH scratch",
      "VACUUM",
      "CREATE TEMP TABLE mine (a)",
      "CREATE VIRTUAL TABLE notes USING fts5(body)",
      "CREATE VIEW seen AS SELECT n FROM kept",
      "CREATE TRIGGER touched AFTER UPDATE ON kept BEGIN SELECT 1; END",
      "SELECT length(zeroblob(900000))",
  };
  RawClient client;
  logIn(client);
  const std::int32_t id = createStatement(client);
  for (const char *sql : allowed) {
    SCOPED_TRACE(sql);
    // The statements run in array order on one statement id. DETACH scratch succeeds only because
    // the ATTACH before it made scratch.
    const RawExchange exchange = client.call(DBC_EXEC_DIRECT, textBody(id, sql));
    EXPECT_NE(exchange.done.value, 0)
        << (exchange.errors.empty() ? "" : exchange.errors[0].text());
  }
  expectOtherGoesOn();
}

} // namespace
} // namespace kelserver::test
