// kelserver over loopback, request by request: login, statements, errors,
// reply limits.
#include "raw_client.h"
#include "server_process.h"

#include "messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace kelserver::test {
namespace {

using namespace keldbc;

// Each test gets its own fixture and with it its own ServerProcess, so databases and statements
// never carry over between tests.
class ProtocolTest : public ::testing::Test {
protected:
  // Stops the test at once when the server did not start, printing its log to show why.
  void SetUp() override { ASSERT_TRUE(server.started()) << server.log(); }

  // Logs client in to db1, creating it on first use.
  void logIn(RawClient &client) {
    // Asserts both a complete exchange and a nonzero final value; on refusal the first error's
    // text goes into the failure message.
    const RawExchange login = logInAsTester(client, server.port());
    ASSERT_TRUE(login.complete);
    ASSERT_NE(login.done.value, 0) << (login.errors.empty() ? "" : login.errors[0].text());
  }

  ServerProcess server;
};

// One login attempt: the create flag asks the server to make the database when it is missing.
struct LoginCase {
  const char *name;
  const char *user;
  const char *password;
  std::string database;
  bool create;
  const char *sqlState; // null: accepted
};

TEST_F(ProtocolTest, LoginIsAcceptedOrRefusedWithItsSqlState) {
  // Order matters: the first row creates db1, so "DB1" without the create flag is accepted only
  // because the lookup ignores case.
  const LoginCase cases[] = {
      {"accepted", kUser, kPassword, "db1", true, nullptr},
      {"accepted in another case", kUser, kPassword, "DB1", false, nullptr},
      {"wrong password", kUser, "wrong", "db1", true, "28000"},
      {"unknown user", "nobody", kPassword, "db1", true, "28000"},
      {"path in the name", kUser, kPassword, "../db1", true, "08004"},
      {"33 characters", kUser, kPassword, std::string(33, 'd'), true, "08004"},
      {"missing without the create flag", kUser, kPassword, "absent", false, "08004"},
  };
  // Holds the text of the first 28000 refusal, so the second one can be compared against it.
  std::string refusalText;
  for (const LoginCase &c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client;
    ASSERT_TRUE(client.connect(server.port()));
    const RawExchange login =
        client.call(DBC_CONNECT, loginBody(c.create, false, c.database, "here", c.user, c.password));
    ASSERT_TRUE(login.complete);
    if (!c.sqlState) {
      EXPECT_NE(login.done.value, 0);
      EXPECT_TRUE(login.errors.empty());
      continue;
    }
    EXPECT_EQ(login.done.value, 0);
    ASSERT_EQ(login.errors.size(), 1u);
    EXPECT_EQ(login.errors[0].sqlState(), c.sqlState);
    // An error reply carries the request id of the login it answers.
    EXPECT_EQ(login.errors[0].requestId, client.lastRequestId());
    if (std::string(c.sqlState) == "28000") {
      // An unknown user and a wrong password read the same.
      if (!refusalText.empty()) {
        EXPECT_EQ(login.errors[0].text(), refusalText);
      }
      refusalText = login.errors[0].text();
    }
    // Every refused login ends with the server closing the connection.
    EXPECT_TRUE(client.closedByServer());
  }
  // Only the real password is looked for; the wrong password "wrong" is not checked.
  EXPECT_EQ(server.log().find(kPassword), std::string::npos) << "a password reached the log";
}

TEST_F(ProtocolTest, RequestsBeforeLoginAreRefused) {
  RawClient client;
  ASSERT_TRUE(client.connect(server.port()));
  // Before login, creating a statement gets done value 0 and one 08003 error.
  const RawExchange create = client.call(DBC_CREATE_STM, {});
  ASSERT_TRUE(create.complete);
  EXPECT_EQ(create.done.value, 0);
  ASSERT_EQ(create.errors.size(), 1u);
  EXPECT_EQ(create.errors[0].sqlState(), "08003");
  const RawExchange count = client.call(DBC_COL_COUNT, numbersBody({1}));
  ASSERT_TRUE(count.complete);
  // A column count before login answers -1 instead of 0.
  EXPECT_EQ(count.done.value, -1);
}

// However requests are cut into segments, each is answered once and in
// order: a run of the largest requests in one write, longer than anything
// the server receives at once, and a request sent a byte at a time.
TEST_F(ProtocolTest, RequestsAreAnsweredWhateverSegmentsTheyArriveIn) {
  RawClient client;
  logIn(client);
  const std::int32_t id = createStatement(client);
  ASSERT_GT(id, 0);

  // "SELECT 1 --" is 11 characters, and the rest is padding inside an SQL comment, so the
  // statement stays SELECT 1 while its text is kMaxRequestSize - 16 long and its request is
  // exactly kMaxRequestSize bytes.
  const std::string largest = "SELECT 1 --" + std::string(kMaxRequestSize - 16 - 11, 'x');
  Bytes run;
  std::vector<std::uint16_t> ids;
  // Six prepare and column count pairs, twelve requests in all, go out in a single write.
  for (int i = 0; i < 6; ++i) {
    const Bytes prepare = client.encode(DBC_PREPARE, textBody(id, largest));
    ASSERT_EQ(prepare.size(), kMaxRequestSize);
    run.insert(run.end(), prepare.begin(), prepare.end());
    // encode takes the next request id, so ids records, in order, the id each reply must carry.
    ids.push_back(client.lastRequestId());
    const Bytes count = client.encode(DBC_COL_COUNT, numbersBody({id}));
    run.insert(run.end(), count.begin(), count.end());
    ids.push_back(client.lastRequestId());
  }
  ASSERT_TRUE(client.sendRaw(run));
  // Each reply must be a final one with value 1, arriving in sending order: a prepare succeeds and
  // SELECT 1 has one column.
  for (std::uint16_t expected : ids) {
    RawReply reply;
    ASSERT_TRUE(client.receive(&reply));
    EXPECT_EQ(reply.kind, REPLY_DONE);
    EXPECT_EQ(reply.requestId, expected);
    EXPECT_EQ(reply.value, 1);
  }

  const Bytes direct = client.encode(DBC_EXEC_DIRECT, textBody(id, "SELECT 42, 43"));
  // The 1 ms pause makes separate segments likely, so the server must put the request together
  // from single bytes.
  for (std::uint8_t byte : direct) {
    ASSERT_TRUE(client.sendRaw({byte}));
    usleep(1000);
  }
  RawReply reply;
  ASSERT_TRUE(client.receive(&reply));
  EXPECT_EQ(reply.requestId, client.lastRequestId());
  EXPECT_EQ(reply.value, 1);
  // Two columns show that the server ran the whole text and not just a prefix.
  EXPECT_EQ(client.call(DBC_COL_COUNT, numbersBody({id})).done.value, 2);
}

TEST_F(ProtocolTest, PreparedStatementRunsWithBoundTextsAndCursorReadsRows) {
  RawClient client;
  logIn(client);
  const std::int32_t id = createStatement(client);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(execDirect(client, id, "CREATE TABLE t (n INTEGER, s VARCHAR(20))"));

  // The prepared insert has two placeholders, filled by the two binds that come before each
  // execute.
  ASSERT_EQ(client.call(DBC_PREPARE, textBody(id, "INSERT INTO t VALUES (?, ?)")).done.value, 1);
  const char *rows[][2] = {{"7", "seven"}, {"8", "eight"}};
  for (const auto &row : rows) {
    // Binds are given as texts in placeholder order; the server converts "7" for the INTEGER
    // column.
    EXPECT_EQ(client.call(DBC_BIND_PARAM, textBody(id, row[0])).done.value, 1);
    EXPECT_EQ(client.call(DBC_BIND_PARAM, textBody(id, row[1])).done.value, 1);
    EXPECT_EQ(client.call(DBC_EXECUTE, numbersBody({id})).done.value, 1);
    EXPECT_EQ(client.call(DBC_ROW_COUNT, numbersBody({id})).done.value, 1);
  }

  ASSERT_TRUE(execDirect(client, id, "SELECT n, s FROM t ORDER BY n"));
  EXPECT_EQ(client.call(DBC_COL_COUNT, numbersBody({id})).done.value, 2);
  // While a result set is open, the row count is -1; it reaches 2 only after the cursor passes the
  // last row.
  EXPECT_EQ(client.call(DBC_ROW_COUNT, numbersBody({id})).done.value, -1);
  // CURSOR_NEXT answers the number of the row it moved to, and 0 past the end.
  EXPECT_EQ(client.call(DBC_CURSOR_NEXT, numbersBody({id})).done.value, 1);
  // The body holds statement id, row number and column number; the row must be the current one.
  const RawExchange n = client.call(DBC_GET_VALUE, numbersBody({id, 1, 1}));
  ASSERT_EQ(n.done.value, 1);
  // The value's type byte is 4 for INTEGER and 12 for VARCHAR, the same codes postgresColumnType
  // gives.
  EXPECT_EQ(n.done.reader().signedByte(valueReply::kType), 4);
  EXPECT_EQ(n.done.reader().be32(valueReply::kData), 7u);
  EXPECT_EQ(client.call(DBC_CURSOR_NEXT, numbersBody({id})).done.value, 2);
  const RawExchange s = client.call(DBC_GET_VALUE, numbersBody({id, 2, 2}));
  ASSERT_EQ(s.done.value, 1);
  EXPECT_EQ(s.done.reader().signedByte(valueReply::kType), 12);
  EXPECT_EQ(s.done.textAt(valueReply::kData), "eight");
  // Only the current row can be read.
  const RawExchange old = client.call(DBC_GET_VALUE, numbersBody({id, 1, 1}));
  EXPECT_EQ(old.done.value, -1);
  ASSERT_EQ(old.errors.size(), 1u);
  EXPECT_EQ(old.errors[0].sqlState(), "S1107");
  EXPECT_EQ(client.call(DBC_CURSOR_NEXT, numbersBody({id})).done.value, 0);
  EXPECT_EQ(client.call(DBC_ROW_COUNT, numbersBody({id})).done.value, 2);

  // After deletion the id is unknown, so a column count answers -1 with an S1000 error.
  EXPECT_EQ(client.call(DBC_DELETE_STM, numbersBody({id})).done.value, 1);
  const RawExchange gone = client.call(DBC_COL_COUNT, numbersBody({id}));
  EXPECT_EQ(gone.done.value, -1);
  ASSERT_EQ(gone.errors.size(), 1u);
  EXPECT_EQ(gone.errors[0].sqlState(), "S1000");
}

// SQLite's errors map to SQLSTATEs, and each error reply's value is the native code, 1 for plain
// errors or an extended code such as 1555.
TEST_F(ProtocolTest, SqliteErrorsArriveWithSqlStateAndExtendedCode) {
  RawClient client;
  logIn(client);
  const std::int32_t id = createStatement(client);
  ASSERT_TRUE(execDirect(client, id, "CREATE TABLE u (k INTEGER PRIMARY KEY, v TEXT NOT NULL)"));
  ASSERT_TRUE(execDirect(client, id, "INSERT INTO u VALUES (1, 'a')"));
  struct Case {
    const char *sql;
    const char *sqlState;
    std::int32_t native;
  } cases[] = {
      {"SELEC 1", "37000", 1},
      {"SELECT * FROM nowhere", "S0002", 1},
      {"SELECT missing FROM u", "S0022", 1},
      {"CREATE TABLE u (x)", "S0001", 1},
      {"INSERT INTO u VALUES (1, 'b')", "23000", 1555}, // primary key
      {"INSERT INTO u VALUES (2, NULL)", "23000", 1299}, // not null
      {"SELECT 1; SELECT 2", "37000", 0},
      {"SELECT * FROM other.$TAB", "S0002", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    const RawExchange exchange = client.call(DBC_EXEC_DIRECT, textBody(id, c.sql));
    ASSERT_TRUE(exchange.complete);
    EXPECT_EQ(exchange.done.value, 0);
    ASSERT_EQ(exchange.errors.size(), 1u);
    EXPECT_EQ(exchange.errors[0].requestId, client.lastRequestId());
    EXPECT_EQ(exchange.errors[0].sqlState(), c.sqlState);
    EXPECT_EQ(exchange.errors[0].value, c.native);
    EXPECT_FALSE(exchange.errors[0].text().empty());
  }
}

// Both statements would write a file beside the data; each must be refused with 37000 and leave no
// file behind.
TEST_F(ProtocolTest, SqlReachesNoFileButItsOwnDatabase) {
  RawClient client;
  logIn(client);
  const std::int32_t id = createStatement(client);
  const std::string outside = server.dataDir() + "/outside.db";
  for (const std::string &sql : {"ATTACH DATABASE '" + outside + "' AS other",
                                 "VACUUM INTO '" + outside + "'"}) {
    SCOPED_TRACE(sql);
    const RawExchange exchange = client.call(DBC_EXEC_DIRECT, textBody(id, sql));
    EXPECT_EQ(exchange.done.value, 0);
    ASSERT_EQ(exchange.errors.size(), 1u);
    EXPECT_EQ(exchange.errors[0].sqlState(), "37000");
    EXPECT_NE(access(outside.c_str(), F_OK), 0);
  }
  // Plain VACUUM only rewrites the connection's own database, so it is still allowed.
  EXPECT_TRUE(execDirect(client, id, "VACUUM"));
}

// An error reply is cut to exactly kMaxReplySize bytes and still ends in a terminator.
TEST_F(ProtocolTest, LongMessagesAndTextsAreCutToFitAReply) {
  RawClient client;
  logIn(client);
  const std::int32_t id = createStatement(client);
  const RawExchange failed =
      client.call(DBC_EXEC_DIRECT, textBody(id, "SELECT * FROM " + std::string(3000, 'x')));
  ASSERT_EQ(failed.errors.size(), 1u);
  const RawReply &error = failed.errors[0];
  EXPECT_EQ(error.message.size(), kMaxReplySize);
  EXPECT_EQ(error.message.back(), 0);
  // The text fills what is left of the reply after its fixed fields and terminator.
  EXPECT_EQ(error.text().size(), kMaxReplySize - 19);

  // SQLite's printf repeats the character to the given precision, giving a 300 character value,
  // longer than a value reply can hold.
  ASSERT_TRUE(execDirect(client, id, "SELECT printf('%.300c', 'v')"));
  ASSERT_EQ(client.call(DBC_CURSOR_NEXT, numbersBody({id})).done.value, 1);
  const RawExchange value = client.call(DBC_GET_VALUE, numbersBody({id, 1, 1}));
  ASSERT_EQ(value.done.value, 1);
  // The cut is reported before the value, which still comes.
  ASSERT_EQ(value.errors.size(), 1u);
  EXPECT_EQ(value.errors[0].sqlState(), "01004");
  EXPECT_EQ(value.errors[0].text(), "String data, right truncated");
  EXPECT_EQ(value.errors[0].requestId, client.lastRequestId());
  // The value is cut to kMaxText characters plus its terminator, which keeps 255 of the 300.
  ASSERT_EQ(value.done.message.size(), valueReply::kData + valueReply::kMaxText + 1);
  EXPECT_EQ(value.done.textAt(valueReply::kData),
            std::string(255, 'v'));
}

TEST_F(ProtocolTest, ColumnDescriptionHasTheLayoutTheClientReads) {
  RawClient client;
  logIn(client);
  const std::int32_t id = createStatement(client);
  ASSERT_TRUE(execDirect(client, id, "CREATE TABLE d (amount DECIMAL(9,2) NOT NULL)"));
  // FORMAT COL 1 NAME gives the column the label read back as the first text below.
  ASSERT_TRUE(execDirect(client, id, "SELECT amount FROM d FORMAT COL 1 NAME 'Amount in EUR'"));
  const RawExchange described = client.call(DBC_GET_COL_ATTR, numbersBody({id, 1}));
  ASSERT_EQ(described.done.value, 1);
  const Bytes &m = described.done.message;
  // 9 and 2 are the declared precision and scale of DECIMAL(9,2).
  EXPECT_EQ(Bytes(m.begin() + columnReply::kType, m.begin() + columnReply::kTexts),
            (Bytes{3, 9, 2, 0, 1}));
  // The fixed bytes are followed by three terminated texts in a row: the label, the table name and
  // the type name.
  const char *texts = reinterpret_cast<const char *>(m.data() + columnReply::kTexts);
  EXPECT_STREQ(texts, "Amount in EUR");
  texts += std::strlen(texts) + 1;
  EXPECT_STREQ(texts, "d");
  texts += std::strlen(texts) + 1;
  EXPECT_STREQ(texts, "DECIMAL");
  // Asking for column 2 of a one-column result gives done value 0 and an S1002 error.
  const RawExchange beyond = client.call(DBC_GET_COL_ATTR, numbersBody({id, 2}));
  EXPECT_EQ(beyond.done.value, 0);
  ASSERT_EQ(beyond.errors.size(), 1u);
  EXPECT_EQ(beyond.errors[0].sqlState(), "S1002");
}

TEST_F(ProtocolTest, CursorNamesHaveADefaultAndStayUnique) {
  RawClient client;
  logIn(client);
  const std::int32_t first = createStatement(client);
  const std::int32_t second = createStatement(client);
  const RawExchange initial = client.call(DBC_GET_CURSOR_NAME, numbersBody({first}));
  // The name field has a fixed size, so the reply length does not depend on the name.
  ASSERT_EQ(initial.done.message.size(), cursorNameReply::kName + cursorNameReply::kSize);
  EXPECT_EQ(initial.done.textAt(cursorNameReply::kName),
            "SQL_CUR" + std::to_string(first));
  // The first statement takes "orders", and the checks below try names on the second statement.
  EXPECT_EQ(client.call(DBC_SET_CURSOR_NAME, textBody(first, "orders")).done.value, 1);
  const struct {
    const char *name;
    const char *sqlState;
  } refused[] = {{"ORDERS", "3C000"}, {"SQL_CUR9", "34000"}, {"two words", "34000"}};
  for (const auto &c : refused) {
    const RawExchange exchange = client.call(DBC_SET_CURSOR_NAME, textBody(second, c.name));
    EXPECT_EQ(exchange.done.value, 0) << c.name;
    ASSERT_EQ(exchange.errors.size(), 1u) << c.name;
    EXPECT_EQ(exchange.errors[0].sqlState(), c.sqlState) << c.name;
  }
  const RawExchange named = client.call(DBC_GET_CURSOR_NAME, numbersBody({first}));
  EXPECT_EQ(named.done.textAt(cursorNameReply::kName), "orders");
}

} // namespace
} // namespace kelserver::test
