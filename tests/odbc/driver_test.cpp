// The driver's entry points against a scripted server: each test states the
// server's script, the ODBC calls, and what the server received and the
// application got back.
#include "fake_peer.h"
#include "frame.h"
#include "odbc_headers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace kel::test;
using namespace keldbc;

namespace {

// Builds a column description for the script: the type byte, the precision byte, then 0, 1, 1,
// then three NUL-terminated strings. These are the column name, the table "t", and "INTEGER" for
// type 4 or "VARCHAR" otherwise. For example, (4, 10, "n") starts 4, 10, 0, 1, 1, 'n', 0, 't', 0.
Bytes description(std::int8_t type, std::int8_t precision, const char *name) {
  Bytes b{static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(precision), 0, 1, 1};
  for (const char *text : {name, "t", type == 4 ? "INTEGER" : "VARCHAR"}) {
    b.insert(b.end(), text, text + std::strlen(text));
    b.push_back(0);
  }
  return b;
}

// A text value: a four-byte header starting with 12, then the characters and their terminator.
Bytes textValue(const char *text) {
  Bytes b{12, 0, 0, 0};
  b.insert(b.end(), text, text + std::strlen(text) + 1);
  return b;
}

// An integer value: a header starting with 4, then the number big-endian. For example, 42 gives
// 4,0,0,0, 0,0,0,42, and 70000 gives 4,0,0,0, 0,1,17,112.
Bytes integerValue(std::int32_t n) {
  auto u = static_cast<std::uint32_t>(n);
  return {4, 0, 0, 0, static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
}

// Each request the script answers with done(value[, payload]).
Script answer(std::initializer_list<std::int32_t> values) {
  // Each value answers one request. answer({1, 2}) waits for a request and answers done(1), then
  // waits for the next and answers done(2).
  Script script;
  for (std::int32_t v : values) {
    script.push_back(receive());
    script.push_back(done(v));
  }
  return script;
}

// Returns the SQLSTATE of diagnostic record `record`, or "none" when there is no such record. The
// message text and native code are copied out only when pointers are given.
std::string diagState(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, std::string *message = nullptr,
                      SQLINTEGER *native = nullptr) {
  // Five state characters plus the terminator.
  SQLCHAR state[6] = {0};
  SQLCHAR text[512] = {0};
  SQLINTEGER code = 0;
  SQLSMALLINT length = 0;
  if (SQLGetDiagRec(type, handle, record, state, &code, text, sizeof text, &length) == SQL_NO_DATA)
    return "none";
  if (message != nullptr)
    *message = reinterpret_cast<char *>(text);
  if (native != nullptr)
    *native = code;
  return reinterpret_cast<char *>(state);
}

// A fixture that drives the real driver entry points against a FakePeer. TearDown releases
// whatever handles connect managed to allocate.
class Driver : public ::testing::Test {
protected:
  // Connects through the peer and allocates one statement; the script
  // then continues with rest, and ends with the statement's deletion at
  // the disconnect.
  void connect(const Script &rest, SQLINTEGER version = SQL_OV_ODBC3) {
    // A failed ASSERT here returns only from connect, not from the test body. The test then
    // continues with whatever handles were made.
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(version)), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    // The peer must be serving before SQLDriverConnect dials it. The two creations are answered 1
    // and 2. Later requests on the application's statement carry 2 (see sent(0).value()), while
    // the control statement carries 1.
    peer.serve(acceptLogin() + answer({1, 2}) + rest + answer({1}));
    // The password contains ';', so it has to be braced to stay one value.
    std::string text = "DRIVER={KEL};SERVER=" + peer.server() +
                       ";DATABASE=db;UID=u;PWD={p;w};CREATE=1;RECEIVETIMEOUT=5";
    SQLCHAR out[512];
    SQLSMALLINT outLength = 0;
    // out receives the completed connection string, kept in `completed` for the login test.
    ASSERT_EQ(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(&text[0]), SQL_NTS, out, sizeof out,
                               &outLength, SQL_DRIVER_NOPROMPT),
              SQL_SUCCESS);
    completed = reinterpret_cast<char *>(out);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
  }

  // The connection is disconnected and freed before the environment. The last test shows that
  // freeing an environment with a connection still allocated fails with HY010. The peer is
  // finished only after the driver has let go of it.
  void TearDown() override {
    if (dbc != SQL_NULL_HDBC) {
      SQLDisconnect(dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (env != SQL_NULL_HENV)
      SQLFreeHandle(SQL_HANDLE_ENV, env);
    peer.finish();
  }

  // The requests after the login and the two statement creations.
  ReceivedRequest sent(std::size_t index) { return peer.request(3 + index); }

  // SQLExecDirect takes a non-const SQLCHAR pointer, hence the casts. SQL_NTS lets the driver
  // measure the text.
  SQLRETURN execDirect(const char *sql) {
    return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS);
  }

  // The null handle values tell TearDown which handles were never allocated.
  FakePeer peer;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  std::string completed;
};

// The offsets are positions in the login request's bytes. Byte 8 is the CREATE flag from the
// string and byte 9 is the record mode. The texts follow: the database, the default location, the
// user and the password, which arrives without its braces. The completed string braces the
// password again.
TEST_F(Driver, LoginCarriesTheConnectionStringSettings) {
  connect({});
  ReceivedRequest login = peer.request(0);
  EXPECT_EQ(login.opcode, DBC_CONNECT);
  EXPECT_EQ(login.bytes[8], 1); // CREATE=1
  EXPECT_EQ(login.bytes[9], 0); // record mode
  EXPECT_EQ(login.text(10), "db");
  EXPECT_EQ(login.text(13), "kelodbc");
  EXPECT_EQ(login.text(21), "u");
  EXPECT_EQ(login.text(23), "p;w");
  EXPECT_EQ(peer.request(1).opcode, DBC_CREATE_STM);
  EXPECT_NE(completed.find("PWD={p;w}"), std::string::npos) << completed;
  EXPECT_NE(completed.find("DATABASE=db"), std::string::npos) << completed;
}

// The server's "S0002" is reported as the ODBC 3 state "42S02". The message gets the
// "[KEL][keldbc]" prefix and the server's code 1 as its native error. The statement holds exactly
// one record, and the header field SQL_DIAG_NUMBER agrees.
TEST_F(Driver, ServerErrorsBecomeDiagnosticRecordsInOdbc3Form) {
  connect({receive(), error("S0002", "no such table: x", 1), done(0)});
  EXPECT_EQ(execDirect("SELECT * FROM x"), SQL_ERROR);
  std::string message;
  SQLINTEGER native = 0;
  EXPECT_EQ(diagState(SQL_HANDLE_STMT, stmt, 1, &message, &native), "42S02");
  EXPECT_EQ(message, "[KEL][keldbc]no such table: x");
  EXPECT_EQ(native, 1);
  EXPECT_EQ(diagState(SQL_HANDLE_STMT, stmt, 2), "none");
  SQLINTEGER count = 0;
  EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_NUMBER, &count, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(count, 1);
  // The request goes to statement 2, and the SQL text starts at offset 12.
  EXPECT_EQ(sent(0).opcode, DBC_EXEC_DIRECT);
  EXPECT_EQ(sent(0).value(), 2);
  EXPECT_EQ(sent(0).text(12), "SELECT * FROM x");
}

// The wide entry points count characters, not the bytes of the UTF-8
// the server speaks, and never split a character when they cut.
TEST_F(Driver, WideEntryPointsSpeakUtf16InCharacters) {
  // The error message from the server ends in the UTF-8 bytes for the character the query's table
  // name ends in.
  connect({receive(), error("S0002", "no such table: t\xC3\xA4", 1), done(0)});
  const std::u16string sql = u"SELECT * FROM t\u00e4";
  EXPECT_EQ(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(sql.c_str())), SQL_NTS),
            SQL_ERROR);
  // The UTF-16 query reaches the server converted to UTF-8.
  EXPECT_EQ(sent(0).text(12), "SELECT * FROM t\xC3\xA4");
  const std::u16string full = u"[KEL][keldbc]no such table: t\u00e4";
  SQLWCHAR state[6];
  SQLWCHAR message[64];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  // The message buffer holds 64 characters, enough for the full text. The returned length counts
  // characters.
  ASSERT_EQ(SQLGetDiagRecW(SQL_HANDLE_STMT, stmt, 1, state, &native, message, 64, &length), SQL_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(state)), u"42S02");
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(message)), full);
  EXPECT_EQ(length, static_cast<SQLSMALLINT>(full.size()));
  // A buffer of 5 characters holds 4 plus the terminator, so "[KEL" comes back with
  // SQL_SUCCESS_WITH_INFO. The length still reports the full message in characters.
  ASSERT_EQ(SQLGetDiagRecW(SQL_HANDLE_STMT, stmt, 1, state, &native, message, 5, &length), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(message)), u"[KEL");
  EXPECT_EQ(length, static_cast<SQLSMALLINT>(full.size()));
  // SQLGetDiagFieldW takes its buffer size in bytes and reports the length in bytes too, twice the
  // character count.
  ASSERT_EQ(SQLGetDiagFieldW(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_MESSAGE_TEXT, message, sizeof message, &length),
            SQL_SUCCESS);
  EXPECT_EQ(length, static_cast<SQLSMALLINT>(2 * full.size()));
}

// An application that asked for ODBC 2 gets the server's state "37000" unchanged. SQLError returns
// each record once: the second call finds none and returns SQL_NO_DATA.
TEST_F(Driver, Odbc2ApplicationsGetOdbc2StatesThroughSQLError) {
  connect({receive(), error("37000", "near \"SELEC\": syntax error", 1), done(0)}, SQL_OV_ODBC2);
  EXPECT_EQ(execDirect("SELEC 1"), SQL_ERROR);
  SQLCHAR state[6] = {0};
  SQLCHAR text[256];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  EXPECT_EQ(SQLError(SQL_NULL_HENV, SQL_NULL_HDBC, stmt, state, &native, text, sizeof text, &length), SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char *>(state), "37000");
  EXPECT_EQ(SQLError(SQL_NULL_HENV, SQL_NULL_HDBC, stmt, state, &native, text, sizeof text, &length), SQL_NO_DATA);
}

TEST_F(Driver, NullParameterIsWrittenIntoTheTextAndTheRestBound) {
  // Seven requests are answered in order: prepare 1 and column count 0 at SQLPrepare, then prepare
  // 1, bind 1, execute 1, column count 0 and row count 1 at SQLExecute. The last answer is the row
  // count SQLRowCount reports.
  connect(answer({1, 0}) + answer({1, 1, 1, 0, 1}));
  SQLCHAR sql[] = "INSERT INTO t VALUES (?, '?', ?)";
  ASSERT_EQ(SQLPrepare(stmt, sql, SQL_NTS), SQL_SUCCESS);
  SQLSMALLINT params = 0;
  EXPECT_EQ(SQLNumParams(stmt, &params), SQL_SUCCESS);
  // The '?' inside quotes is literal, so only two markers count.
  EXPECT_EQ(params, 2);
  SQLINTEGER five = 5;
  // nullIndicator set to SQL_NULL_DATA marks the second parameter NULL, so its data pointer can be
  // null.
  SQLLEN fiveLength = 0, nullIndicator = SQL_NULL_DATA;
  ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &five, 0, &fiveLength),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, nullptr, 0, &nullIndicator),
            SQL_SUCCESS);
  ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);
  SQLLEN rows = 0;
  EXPECT_EQ(SQLRowCount(stmt, &rows), SQL_SUCCESS);
  EXPECT_EQ(rows, 1);
  const struct {
    std::uint16_t opcode;
    const char *text;
  } expected[] = {{DBC_PREPARE, "INSERT INTO t VALUES (?, '?', ?)"},
                  {DBC_COL_COUNT, nullptr},
                  {DBC_PREPARE, "INSERT INTO t VALUES (?, '?', NULL)"},
                  {DBC_BIND_PARAM, "5"},
                  {DBC_EXECUTE, nullptr},
                  {DBC_COL_COUNT, nullptr},
                  {DBC_ROW_COUNT, nullptr}};
  // The NULL parameter is written into a second prepare as the text "NULL". Only the first
  // parameter is bound, sent as the text "5".
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(sent(i).opcode, expected[i].opcode) << i;
    if (expected[i].text != nullptr) {
      EXPECT_EQ(sent(i).text(12), expected[i].text) << i;
    }
  }
}

TEST_F(Driver, FetchesAndHandsTextOutInPieces) {
  // The server answers the query with 1 and a column count of 2. It then sends the two column
  // descriptions, one row, the values of columns 2 and 1, and a last cursor step answered 0. The
  // final answer closes the cursor at the disconnect.
  connect(answer({1, 2}) + Script{receive(), done(1, description(4, 10, "n")), receive(),
                                  done(1, description(12, 20, "s")), receive(), done(1), receive(),
                                  done(1, textValue("hello")), receive(), done(1, integerValue(42)),
                                  receive(), done(0)} +
          answer({1})); // the cursor closed at the disconnect
  ASSERT_EQ(execDirect("SELECT n, s FROM t"), SQL_SUCCESS);
  SQLSMALLINT columns = 0;
  EXPECT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
  EXPECT_EQ(columns, 2);
  SQLCHAR name[16];
  SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  EXPECT_EQ(SQLDescribeCol(stmt, 2, name, sizeof name, &nameLength, &type, &size, &digits, &nullable), SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char *>(name), "s");
  EXPECT_EQ(type, SQL_VARCHAR);
  EXPECT_EQ(size, 20u);
  SQLLEN display = 0;
  // An INTEGER of precision 10 shows in 11 characters, ten digits and a sign.
  EXPECT_EQ(SQLColAttribute(stmt, 1, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display), SQL_SUCCESS);
  EXPECT_EQ(display, 11);

  ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
  char piece[4];
  SQLLEN length = 0;
  // A 4-byte buffer takes 3 characters and the terminator. "hello" gives "hel" with state 01004,
  // and the length reports all 5 characters. The next call gives the remaining "lo", and a third
  // call finds nothing left.
  EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, piece, sizeof piece, &length), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(diagState(SQL_HANDLE_STMT, stmt, 1), "01004");
  EXPECT_STREQ(piece, "hel");
  EXPECT_EQ(length, 5);
  EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, piece, sizeof piece, &length), SQL_SUCCESS);
  EXPECT_STREQ(piece, "lo");
  EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, piece, sizeof piece, &length), SQL_NO_DATA);
  SQLSMALLINT tiny = 0;
  // The integer is converted to a SQLSMALLINT. The buffer length is 0 because the C type has a
  // fixed size.
  EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_SSHORT, &tiny, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(tiny, 42);
  EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);

  // Column 2 was fetched from the server only once (request 5), so the later pieces came from the
  // driver's copy. Offset 12 carries the row id and offset 16 the column.
  EXPECT_EQ(sent(4).opcode, DBC_CURSOR_NEXT);
  EXPECT_EQ(sent(5).opcode, DBC_GET_VALUE);
  EXPECT_EQ(sent(5).int32At(12), 1); // row id
  EXPECT_EQ(sent(5).int32At(16), 2); // column
  EXPECT_EQ(sent(6).int32At(16), 1);
  EXPECT_EQ(sent(7).opcode, DBC_CURSOR_NEXT);
}

TEST_F(Driver, FetchesRowsetsIntoBoundArrays) {
  // Execution is answered 1 with one column. The cursor steps are answered 1, 2 and 0, the first
  // two each followed by one value. That makes a rowset of two rows in an array of three.
  connect(answer({1, 1}) + Script{receive(), done(1, description(4, 10, "n")), receive(), done(1), receive(),
                                  done(1, integerValue(7)), receive(), done(2), receive(),
                                  done(1, integerValue(70000)), receive(), done(0)} +
          answer({1}));
  // The array size is passed as the pointer value itself, as ODBC expects for integer attributes.
  ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(3), 0), SQL_SUCCESS);
  // The values 99 and 9 are sentinels that show which slots the fetch writes.
  SQLULEN fetched = 99;
  SQLUSMALLINT status[3] = {9, 9, 9};
  ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
  ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0), SQL_SUCCESS);
  SQLSMALLINT values[3] = {0, 0, 0};
  SQLLEN lengths[3] = {0, 0, 0};
  ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_SSHORT, values, 0, lengths), SQL_SUCCESS);
  ASSERT_EQ(execDirect("SELECT n FROM t"), SQL_SUCCESS);
  // The second value does not fit a SMALLINT: that row alone fails.
  EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(diagState(SQL_HANDLE_STMT, stmt, 1), "22003");
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(values[0], 7);
  // The length of a fixed-size value is its size, 2 bytes for SQLSMALLINT.
  EXPECT_EQ(lengths[0], 2);
  EXPECT_EQ(status[0], SQL_ROW_SUCCESS);
  EXPECT_EQ(status[1], SQL_ROW_ERROR);
  EXPECT_EQ(status[2], SQL_ROW_NOROW);
  // After the last rowset, the fetched count is reset to 0.
  EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
  EXPECT_EQ(fetched, 0u);
}

TEST_F(Driver, PrimaryKeysComeFromSQLitesTableInfo) {
  // The primary-key query is answered like any result set, with two columns and one row ("a", 1).
  // The final request, answered 1, closes the cursor at the disconnect.
  connect(answer({1, 2}) + Script{receive(), done(1, description(12, 32, "name")), receive(),
                                  done(1, description(4, 10, "pk")), receive(), done(1), receive(),
                                  done(1, textValue("a")), receive(), done(1, integerValue(1)), receive(), done(0),
                                  receive(), done(1)});
  SQLCHAR table[] = "it's";
  ASSERT_EQ(SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, table, SQL_NTS), SQL_SUCCESS);
  // The table name is put into single quotes and its quote is doubled, so "it's" becomes 'it''s'.
  EXPECT_EQ(sent(0).text(12), "SELECT name, pk FROM pragma_table_info('it''s') WHERE pk > 0 ORDER BY pk");
  SQLCHAR name[32];
  SQLSMALLINT length = 0;
  // The result has the standard primary-key columns. Column 5, KEY_SEQ, is filled from pk.
  EXPECT_EQ(SQLColAttribute(stmt, 5, SQL_DESC_NAME, name, sizeof name, &length, nullptr), SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char *>(name), "KEY_SEQ");
  ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
  char text[32];
  SQLLEN indicator = 0;
  // Column 3 repeats the table name given to SQLPrimaryKeys, and column 4 takes the name read from
  // the server.
  EXPECT_EQ(SQLGetData(stmt, 3, SQL_C_CHAR, text, sizeof text, &indicator), SQL_SUCCESS);
  EXPECT_STREQ(text, "it's");
  EXPECT_EQ(SQLGetData(stmt, 4, SQL_C_CHAR, text, sizeof text, &indicator), SQL_SUCCESS);
  EXPECT_STREQ(text, "a");
  SQLINTEGER sequence = 0;
  EXPECT_EQ(SQLGetData(stmt, 5, SQL_C_SLONG, &sequence, 0, &indicator), SQL_SUCCESS);
  EXPECT_EQ(sequence, 1);
  // Column 6 has no source, so it always reads as NULL.
  EXPECT_EQ(SQLGetData(stmt, 6, SQL_C_CHAR, text, sizeof text, &indicator), SQL_SUCCESS);
  EXPECT_EQ(indicator, SQL_NULL_DATA);
  EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
}

TEST_F(Driver, ALostLinkLeavesTheConnectionDead) {
  // The peer drops the link at the first request after connecting. Before that,
  // SQL_ATTR_CONNECTION_DEAD reports a live connection. After the failed call it reports a dead
  // one, and the statement gets 08S01.
  connect({receive(), closeConnection()});
  SQLUINTEGER dead = 99;
  EXPECT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(dead, static_cast<SQLUINTEGER>(SQL_CD_FALSE));
  EXPECT_EQ(execDirect("SELECT 1"), SQL_ERROR);
  EXPECT_EQ(diagState(SQL_HANDLE_STMT, stmt, 1), "08S01");
  EXPECT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(dead, static_cast<SQLUINTEGER>(SQL_CD_TRUE));
}

TEST_F(Driver, ManualCommitBeginsOnTheControlStatementAndCommits) {
  // Answers, in order: BEGIN 1, the UPDATE 1, the next two requests 0 and 3, and COMMIT 1.
  connect(answer({1, 1, 0, 3, 1}));
  ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
            SQL_SUCCESS);
  // With autocommit off, the first execution is preceded by "BEGIN" on the control statement
  // (statement 1). The UPDATE then goes to statement 2.
  ASSERT_EQ(execDirect("UPDATE t SET a = 1"), SQL_SUCCESS);
  ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_EQ(sent(0).text(12), "BEGIN");
  EXPECT_EQ(sent(0).value(), 1);
  EXPECT_EQ(sent(1).text(12), "UPDATE t SET a = 1");
  EXPECT_EQ(sent(1).value(), 2);
  // The commit is sent as its own direct execution of "COMMIT", after the two requests that follow
  // the update.
  EXPECT_EQ(sent(4).opcode, DBC_EXEC_DIRECT);
  EXPECT_EQ(sent(4).text(12), "COMMIT");
}

// Without a connection, the driver answers questions about itself, such as its ODBC version and
// which functions it has. A question about the server fails with 08003.
TEST(DriverWithoutServer, AnswersAboutItselfAndRefusesTheRest) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
  ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0), SQL_SUCCESS);
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
  // Eight bytes hold "03.00" and its terminator.
  char version[8];
  EXPECT_EQ(SQLGetInfo(dbc, SQL_DRIVER_ODBC_VER, version, sizeof version, nullptr), SQL_SUCCESS);
  EXPECT_STREQ(version, "03.00");
  EXPECT_EQ(SQLGetInfo(dbc, SQL_DBMS_NAME, version, sizeof version, nullptr), SQL_ERROR);
  EXPECT_EQ(diagState(SQL_HANDLE_DBC, dbc, 1), "08003");
  SQLUSMALLINT supported = 0;
  EXPECT_EQ(SQLGetFunctions(dbc, SQL_API_SQLGETDATA, &supported), SQL_SUCCESS);
  EXPECT_EQ(supported, SQL_TRUE);
  EXPECT_EQ(SQLGetFunctions(dbc, SQL_API_SQLBROWSECONNECT, &supported), SQL_SUCCESS);
  EXPECT_EQ(supported, SQL_FALSE);
  // The string lacks DATABASE, so the connect fails with 08001 before any server is dialled.
  SQLCHAR noDatabase[] = "DRIVER={KEL};UID=u";
  EXPECT_EQ(SQLDriverConnect(dbc, nullptr, noDatabase, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT), SQL_ERROR);
  EXPECT_EQ(diagState(SQL_HANDLE_DBC, dbc, 1), "08001");
  // An unterminated brace fails the connect at parsing time.
  SQLCHAR broken[] = "DRIVER={KEL};PWD={open";
  EXPECT_EQ(SQLDriverConnect(dbc, nullptr, broken, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT), SQL_ERROR);
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_ERROR); // a connection is still allocated
  EXPECT_EQ(diagState(SQL_HANDLE_ENV, env, 1), "HY010");
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

} // namespace
