// odbc_scenarios.cpp - connecting, parameters and values of every type,
// bound columns, catalogs, errors and transactions through the ODBC entry
// points of the driver.
#include "odbc_scenarios.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

namespace kelodbc::test {

std::string connectionString(const OdbcTarget &target, const std::string &extra) {
  const char *create = target.backend == OdbcBackend::Sqlite ? ";CREATE=1" : "";
  return target.driver + "SERVER=" + target.server + ";DATABASE=" + target.database +
         ";UID=" + target.user + ";PWD=" + target.password + create +
         ";CONNECTTIMEOUT=5;RECEIVETIMEOUT=60" + (extra.empty() ? "" : ";" + extra);
}

bool OdbcChecks::check(bool ok, const char *what, int line, const std::string &detail) {
  if (ok) {
    ++passed;
    return true;
  }
  failures.push_back("line " + std::to_string(line) + ": " + what +
                     (detail.empty() ? "" : " (" + detail + ")"));
  return false;
}

namespace {

// SQL_SUCCESS_WITH_INFO counts as success, so warnings such as a truncated buffer never fail a
// check; SQL_NO_DATA does not count, and that is what ends the fetch loops below.
bool succeeded(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// "STATE message" of the first diagnostic record of handle, or "no diagnostic".
std::string diagnostic(const OdbcApi &api, SQLSMALLINT type, SQLHANDLE handle) {
  // Five SQLSTATE characters plus the terminator. Only record 1 is read, and a message longer than
  // the buffer comes back cut short, which SQLGetDiagRec still reports as success with info.
  SQLCHAR state[6] = {};
  SQLCHAR message[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!succeeded(api.SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length)))
    return "no diagnostic";
  return std::string(reinterpret_cast<char *>(state)) + " " + reinterpret_cast<char *>(message);
}

// These are the first five characters of diagnostic(), so when no record can be read the result is
// "no di". That matches no real SQLSTATE, so any comparison with an expected state fails.
std::string sqlState(const OdbcApi &api, SQLSMALLINT type, SQLHANDLE handle) {
  return diagnostic(api, type, handle).substr(0, 5);
}

// ODBC's headers declare input strings as non-const SQLCHAR pointers, so literal and std::string
// text is cast to that type here.
SQLCHAR *text(const char *s) { return reinterpret_cast<SQLCHAR *>(const_cast<char *>(s)); }

// An environment for ODBC 3 and a connection on it; connected when
// connectionText is not empty and the driver accepts it.
struct Session {
  // Borrowed, not owned: the table must outlive the session, which calls through it again in its
  // destructor.
  const OdbcApi &api;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  // Stays SQL_ERROR when a handle cannot be allocated, so a session that never reached
  // SQLDriverConnect reads like a refused one.
  SQLRETURN connectResult = SQL_ERROR;
  // The completed connection string that SQLDriverConnect writes back; it is empty when the call
  // does not fill it.
  std::string outString;

  // Each step needs the one before it. An early return leaves connected false and the later
  // handles null, which the destructor relies on.
  Session(const OdbcApi &a, const std::string &connectionText) : api(a) {
    if (!succeeded(api.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
      return;
    // ODBC requires the version attribute on the environment before a connection handle is
    // allocated on it; the result of this call is not checked.
    api.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!succeeded(api.SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
      return;
    // Zero-filled so that outString reads as empty, and the copy finds a terminator, when the
    // driver writes nothing.
    SQLCHAR out[1024] = {};
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT with no window handle makes a missing or wrong keyword fail instead of
    // asking for input.
    connectResult = api.SQLDriverConnect(dbc, nullptr, text(connectionText.c_str()), SQL_NTS, out,
                                         sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    connected = succeeded(connectResult);
    outString = reinterpret_cast<char *>(out);
  }
  // Releases handles in the reverse order of allocation: it disconnects only an open connection,
  // then frees the connection handle, then the environment, since ODBC does not free a parent
  // handle while a child is still allocated.
  ~Session() {
    if (connected)
      api.SQLDisconnect(dbc);
    if (dbc != SQL_NULL_HDBC)
      api.SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV)
      api.SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  // A copy would free the same handles twice.
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  // Works after a failed connect too, because the connection handle is allocated before
  // SQLDriverConnect runs.
  std::string error() const { return diagnostic(api, SQL_HANDLE_DBC, dbc); }
};

// A statement handle freed at the end of its scope.
struct Statement {
  // Borrowed from the session, which must outlive the statement.
  const OdbcApi &api;
  SQLHSTMT handle = SQL_NULL_HSTMT;
  explicit Statement(const Session &session) : api(session.api) {
    // A failed allocation leaves the handle null, which the destructor skips.
    if (!succeeded(api.SQLAllocHandle(SQL_HANDLE_STMT, session.dbc, &handle)))
      handle = SQL_NULL_HSTMT;
  }
  ~Statement() {
    if (handle != SQL_NULL_HSTMT)
      api.SQLFreeHandle(SQL_HANDLE_STMT, handle);
  }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  // Closes any cursor left by the previous statement first, so one handle can run one statement
  // after another even when a result was not read to its end; closing when no cursor is open has
  // no effect.
  SQLRETURN run(const char *sql) {
    api.SQLFreeStmt(handle, SQL_CLOSE);
    return api.SQLExecDirect(handle, text(sql), SQL_NTS);
  }
  std::string error() const { return diagnostic(api, SQL_HANDLE_STMT, handle); }
  std::string state() const { return sqlState(api, SQL_HANDLE_STMT, handle); }
};

// Runs sql on statement and checks that it succeeded, putting the SQL text and the statement's
// first diagnostic in the failure. Like ODBC_CHECK, it yields the outcome, so a scenario can
// return when a statement it needs fails.
#define RUN_OK(checks, statement, sql) \
  ODBC_CHECK(checks, succeeded((statement).run(sql)), std::string(sql) + ": " + (statement).error())

// The single integer a query yields, or -999 when it fails.
long long scalar(Statement &s, const char *sql) {
  // -999 marks any failure in executing, fetching or reading, and a NULL value gives -998, so
  // neither can be mistaken for the small counts and sums the scenarios expect.
  SQLBIGINT value = -999;
  SQLLEN indicator = 0;
  if (!succeeded(s.run(sql)) || !succeeded(s.api.SQLFetch(s.handle)) ||
      !succeeded(s.api.SQLGetData(s.handle, 1, SQL_C_SBIGINT, &value, 0, &indicator)))
    return -999;
  // The cursor is closed only on success; after a failure, the next run() closes it. For example,
  // "SELECT 6 * 7" yields 42, read as a 64-bit integer.
  s.api.SQLFreeStmt(s.handle, SQL_CLOSE);
  return indicator == SQL_NULL_DATA ? -998 : value;
}

// A text column of the current row through SQLGetData; "<NULL>" or "<failed>".
std::string getText(const OdbcApi &api, SQLHSTMT statement, SQLUSMALLINT column) {
  // A text longer than 1023 bytes comes back cut to its first 1023, since truncation still counts
  // as succeeded.
  char buffer[1024] = {};
  SQLLEN indicator = 0;
  if (!succeeded(api.SQLGetData(statement, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator)))
    return "<failed>";
  return indicator == SQL_NULL_DATA ? "<NULL>" : std::string(buffer);
}

// ---- scenarios ----------------------------------------------------------------

void connects(const OdbcApi &api, const OdbcTarget &target, OdbcChecks &checks) {
  {
    // The braces end this session before the next two connect.
    Session session(api, connectionString(target));
    if (!ODBC_CHECK(checks, session.connected, session.error()))
      return;
    // Accepts either capitalization of the SERVER keyword in the completed connection string.
    ODBC_CHECK(checks, session.outString.find("SERVER=") != std::string::npos ||
                           session.outString.find("Server=") != std::string::npos,
               session.outString);
    char version[32] = {};
    SQLSMALLINT length = 0;
    ODBC_CHECK(checks, succeeded(api.SQLGetInfo(session.dbc, SQL_DRIVER_ODBC_VER, version,
                                                sizeof version, &length)));
    // SQL_DRIVER_ODBC_VER has the form "03.xx" for an ODBC 3 driver, so only the first three
    // characters are compared.
    ODBC_CHECK(checks, std::strncmp(version, "03.", 3) == 0, version);
    Statement s(session);
    ODBC_CHECK(checks, scalar(s, "SELECT 6 * 7") == 42);
  }
  // Keywords in any case, the aliases of UID and PWD.
  Session aliases(api, target.driver + "server=" + target.server + ";Database=" + target.database +
                           ";User=" + target.user + ";PassWord=" + target.password);
  // Unlike connectionString, this string carries no CREATE=1 and no timeout keywords.
  ODBC_CHECK(checks, aliases.connected, aliases.error());

  // The bad password is appended after the right one, so the connection string holds PWD twice.
  Session refused(api, connectionString(target, "PWD=not the password"));
  // It must be exactly SQL_ERROR; success with info would not do.
  ODBC_CHECK(checks, refused.connectResult == SQL_ERROR);
  // 28000 is the ODBC SQLSTATE for an invalid authorization specification.
  ODBC_CHECK(checks, sqlState(api, SQL_HANDLE_DBC, refused.dbc) == "28000", refused.error());
}

// One value per column, picked at edges: i is one above the smallest 32-bit integer, big is 2^53 +
// 1, which a double cannot hold exactly, so any passage through floating point changes it, and the
// date is a leap day.
struct Row {
  SQLINTEGER i = -2147483647;
  SQLBIGINT big = 9007199254740993LL;
  double f = 3.25e-7;
  char decimal[16] = "-123456.789";
  char text[64] = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac \xe2\x82\xac";
  // The bytes include a zero byte, so they are bound with an explicit length rather than as
  // terminated text.
  unsigned char bytes[6] = {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff};
  SQL_DATE_STRUCT date{2024, 2, 29};
  SQL_TIME_STRUCT time{13, 45, 7};
  // The fraction is 0 because the timestamp is bound with no fractional digits.
  SQL_TIMESTAMP_STRUCT stamp{1999, 12, 31, 23, 59, 58, 0};
  unsigned char bit = 1;
};

// What each backend declares for the same columns, and the types it may
// describe them with. PostgreSQL names a double and bytes otherwise, and
// its DECIMAL is NUMERIC under another name.
struct EveryTypeTable {
  // The column list for CREATE TABLE; the key k comes first and is not selected back.
  const char *columns;
  // The types SQLDescribeCol may report for each selected column, in select order, so set c-1
  // belongs to result column c; for example, big may come back as SQL_BIGINT or SQL_NUMERIC.
  std::set<SQLSMALLINT> described[10]; // i, big, f, d, s, b, dt, tm, ts, ok
};

// Both tables are built once, on the first call. They differ in the DDL words for the double and
// byte columns, and in d, which is described as SQL_DECIMAL on SQLite and SQL_NUMERIC on
// PostgreSQL.
const EveryTypeTable &everyTypeTable(OdbcBackend backend) {
  static const EveryTypeTable sqlite = {
      "k INTEGER, i INTEGER, big BIGINT, f DOUBLE, d DECIMAL(12,3), s VARCHAR(60), b BLOB, "
      "dt DATE, tm TIME, ts TIMESTAMP, ok BOOLEAN",
      {{SQL_INTEGER}, {SQL_BIGINT, SQL_NUMERIC}, {SQL_DOUBLE, SQL_FLOAT}, {SQL_DECIMAL},
       {SQL_VARCHAR, SQL_WVARCHAR}, {SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY},
       {SQL_TYPE_DATE}, {SQL_TYPE_TIME}, {SQL_TYPE_TIMESTAMP}, {SQL_BIT}}};
  static const EveryTypeTable postgres = {
      "k INTEGER, i INTEGER, big BIGINT, f DOUBLE PRECISION, d DECIMAL(12,3), s VARCHAR(60), "
      "b BYTEA, dt DATE, tm TIME, ts TIMESTAMP, ok BOOLEAN",
      {{SQL_INTEGER}, {SQL_BIGINT, SQL_NUMERIC}, {SQL_DOUBLE, SQL_FLOAT}, {SQL_NUMERIC},
       {SQL_VARCHAR, SQL_WVARCHAR}, {SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY},
       {SQL_TYPE_DATE}, {SQL_TYPE_TIME}, {SQL_TYPE_TIMESTAMP}, {SQL_BIT}}};
  // Any backend other than Postgres gets the SQLite table.
  return backend == OdbcBackend::Postgres ? postgres : sqlite;
}

// Inserts one row holding a value of every type through a prepared statement with bound
// parameters, then runs it again with every value but the key NULL. It then checks the described
// types, reads row 1 back with matching C types, and reads row 2 as all NULL.
void valuesOfEveryType(const OdbcApi &api, const OdbcTarget &target, OdbcChecks &checks) {
  Session session(api, connectionString(target));
  if (!ODBC_CHECK(checks, session.connected, session.error()))
    return;
  const EveryTypeTable &table = everyTypeTable(target.backend);
  Statement s(session);
  RUN_OK(checks, s, "DROP TABLE IF EXISTS odbc_every_type");
  RUN_OK(checks, s, (std::string("CREATE TABLE odbc_every_type (") + table.columns + ")").c_str());

  Row row;
  SQLINTEGER key = 1;
  // One length or indicator per parameter, at index n-1 for parameter n. 0 is ignored for
  // fixed-size types, SQL_NTS marks the terminated decimal and text buffers, and 6 gives the byte
  // count of the binary value.
  SQLLEN lengths[11] = {0, 0, 0, 0, SQL_NTS, SQL_NTS, sizeof row.bytes, 0, 0, 0, 0};
  const SQLRETURN prepared = api.SQLPrepare(
      s.handle, text("INSERT INTO odbc_every_type VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), SQL_NTS);
  ODBC_CHECK(checks, succeeded(prepared), s.error());
  SQLSMALLINT markers = 0;
  // The driver must count the 11 markers of the INSERT.
  ODBC_CHECK(checks, succeeded(api.SQLNumParams(s.handle, &markers)) && markers == 11);
  struct Binding {
    SQLSMALLINT cType, sqlType;
    SQLULEN size;
    SQLSMALLINT digits;
    SQLPOINTER value;
    SQLLEN bufferLength;
  };
  // Column sizes follow the declared columns: 12 digits with 3 after the point for d, 60 for s,
  // and 10, 8 and 19 characters for the date, the time and a timestamp with no fraction, which is
  // why its digits are 0.
  const Binding bindings[11] = {
      {SQL_C_SLONG, SQL_INTEGER, 10, 0, &key, 0},
      {SQL_C_SLONG, SQL_INTEGER, 10, 0, &row.i, 0},
      {SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &row.big, 0},
      {SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &row.f, 0},
      {SQL_C_CHAR, SQL_DECIMAL, 12, 3, row.decimal, sizeof row.decimal},
      {SQL_C_CHAR, SQL_VARCHAR, 60, 0, row.text, sizeof row.text},
      {SQL_C_BINARY, SQL_VARBINARY, sizeof row.bytes, 0, row.bytes, sizeof row.bytes},
      {SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &row.date, 0},
      {SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0, &row.time, 0},
      {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &row.stamp, 0},
      {SQL_C_BIT, SQL_BIT, 1, 0, &row.bit, 0},
  };
  // Buffers are bound by address and read at SQLExecute, so row, key and lengths must stay in
  // place until the last execute.
  for (SQLUSMALLINT n = 1; n <= 11; ++n) {
    const Binding &b = bindings[n - 1];
    ODBC_CHECK(checks, succeeded(api.SQLBindParameter(s.handle, n, SQL_PARAM_INPUT, b.cType, b.sqlType,
                                                      b.size, b.digits, b.value, b.bufferLength,
                                                      &lengths[n - 1])),
               "parameter " + std::to_string(n) + ": " + s.error());
  }
  ODBC_CHECK(checks, succeeded(api.SQLExecute(s.handle)), s.error());
  SQLLEN changed = 0;
  // One INSERT changes exactly one row.
  ODBC_CHECK(checks, succeeded(api.SQLRowCount(s.handle, &changed)) && changed == 1);
  // The same statement again, every value but the key NULL.
  key = 2;
  // Starts at 1 so that lengths[0], the key's, keeps 0, and the second execute inserts key 2 with
  // parameters 2 to 11 NULL. No rebinding is needed, since the driver rereads the bound
  // indicators.
  for (int n = 1; n < 11; ++n)
    lengths[n] = SQL_NULL_DATA;
  ODBC_CHECK(checks, succeeded(api.SQLExecute(s.handle)), s.error());
  // Drops the parameter bindings so the SELECT that follows does not refer to these buffers.
  api.SQLFreeStmt(s.handle, SQL_RESET_PARAMS);

  // ORDER BY k puts the full row first and the NULL row second.
  if (!RUN_OK(checks, s, "SELECT i, big, f, d, s, b, dt, tm, ts, ok FROM odbc_every_type ORDER BY k"))
    return;
  SQLSMALLINT columns = 0;
  ODBC_CHECK(checks, succeeded(api.SQLNumResultCols(s.handle, &columns)) && columns == 10);
  const std::set<SQLSMALLINT> *expectedTypes = table.described;
  for (SQLUSMALLINT c = 1; c <= 10; ++c) {
    SQLCHAR name[64] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    ODBC_CHECK(checks, succeeded(api.SQLDescribeCol(s.handle, c, name, sizeof name, &nameLength, &type,
                                                    &size, &digits, &nullable)));
    // The described type must be in the set for its column: on PostgreSQL, d described as
    // SQL_DECIMAL fails, because that table allows only SQL_NUMERIC.
    ODBC_CHECK(checks, expectedTypes[c - 1].count(type) == 1,
               std::string(reinterpret_cast<char *>(name)) + " has type " + std::to_string(type));
  }

  if (!ODBC_CHECK(checks, succeeded(api.SQLFetch(s.handle)), s.error()))
    return;
  SQLLEN ind[10] = {};
  Row got{};
  // Preset to a nonzero value so the timestamp check below fails if the driver leaves the fraction
  // field untouched instead of writing 0.
  got.stamp.fraction = 1; // must come back as 0
  // A buffer length of 0 is ignored for fixed-size C types such as SQL_C_SLONG.
  ODBC_CHECK(checks, succeeded(api.SQLGetData(s.handle, 1, SQL_C_SLONG, &got.i, 0, &ind[0])) &&
                         got.i == row.i);
  ODBC_CHECK(checks, succeeded(api.SQLGetData(s.handle, 2, SQL_C_SBIGINT, &got.big, 0, &ind[1])) &&
                         got.big == row.big, std::to_string(got.big));
  // Compared exactly, so the double must survive the round trip without any rounding.
  ODBC_CHECK(checks, succeeded(api.SQLGetData(s.handle, 3, SQL_C_DOUBLE, &got.f, 0, &ind[2])) &&
                         got.f == row.f);
  // Must come back as "-123456.789" exactly, with the scale of 3 kept and no padding or trailing
  // zeros.
  ODBC_CHECK(checks, getText(api, s.handle, 4) == row.decimal);
  const std::string gotText = getText(api, s.handle, 5);
  ODBC_CHECK(checks, gotText == row.text, gotText);
  // The indicator must report all 6 bytes, so a value cut at the zero byte fails.
  ODBC_CHECK(checks, succeeded(api.SQLGetData(s.handle, 6, SQL_C_BINARY, got.bytes, sizeof got.bytes,
                                              &ind[5])) &&
                         ind[5] == sizeof row.bytes &&
                         std::memcmp(got.bytes, row.bytes, sizeof row.bytes) == 0,
             "length " + std::to_string(ind[5]));
  ODBC_CHECK(checks, succeeded(api.SQLGetData(s.handle, 7, SQL_C_TYPE_DATE, &got.date, 0, &ind[6])) &&
                         got.date.year == 2024 && got.date.month == 2 && got.date.day == 29);
  ODBC_CHECK(checks, succeeded(api.SQLGetData(s.handle, 8, SQL_C_TYPE_TIME, &got.time, 0, &ind[7])) &&
                         got.time.hour == 13 && got.time.minute == 45 && got.time.second == 7);
  ODBC_CHECK(checks,
             succeeded(api.SQLGetData(s.handle, 9, SQL_C_TYPE_TIMESTAMP, &got.stamp, 0, &ind[8])) &&
                 got.stamp.year == 1999 && got.stamp.month == 12 && got.stamp.day == 31 &&
                 got.stamp.hour == 23 && got.stamp.minute == 59 && got.stamp.second == 58 &&
                 got.stamp.fraction == 0);
  ODBC_CHECK(checks, succeeded(api.SQLGetData(s.handle, 10, SQL_C_BIT, &got.bit, 0, &ind[9])) &&
                         got.bit == 1);
  // Numbers as text too: the conversions an application asks for most.
  ODBC_CHECK(checks, getText(api, s.handle, 1) == "-2147483647");

  // Row 2, inserted with every value but the key NULL.
  if (!ODBC_CHECK(checks, succeeded(api.SQLFetch(s.handle)), s.error()))
    return;
  // Every column, the binary, date and bit ones too, must report SQL_NULL_DATA when read as text.
  for (SQLUSMALLINT c = 1; c <= 10; ++c) {
    char buffer[64];
    SQLLEN indicator = 0;
    ODBC_CHECK(checks, succeeded(api.SQLGetData(s.handle, c, SQL_C_CHAR, buffer, sizeof buffer,
                                                &indicator)) &&
                           indicator == SQL_NULL_DATA,
               "column " + std::to_string(c));
  }
  // Exactly two rows: a third fetch must return SQL_NO_DATA.
  ODBC_CHECK(checks, api.SQLFetch(s.handle) == SQL_NO_DATA);
}

// Fetches 300 rows through buffers bound with SQLBindCol and checks every row, NULLs included.
void boundColumns(const OdbcApi &api, const OdbcTarget &target, OdbcChecks &checks) {
  Session session(api, connectionString(target));
  if (!ODBC_CHECK(checks, session.connected, session.error()))
    return;
  Statement s(session);
  RUN_OK(checks, s, "DROP TABLE IF EXISTS odbc_bound");
  RUN_OK(checks, s, "CREATE TABLE odbc_bound (n INTEGER PRIMARY KEY, label VARCHAR(20))");
  // The recursive query yields x from 1 to 300. Labels are "row x" except for multiples of 7,
  // whose 42 labels (7, 14, up to 294) are NULL.
  RUN_OK(checks, s,
         "INSERT INTO odbc_bound WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
         "WHERE x < 300) SELECT x, CASE WHEN x % 7 = 0 THEN NULL ELSE 'row ' || x END FROM c");
  if (!RUN_OK(checks, s, "SELECT n, label FROM odbc_bound ORDER BY n"))
    return;
  SQLINTEGER n = 0;
  char label[32] = {};
  SQLLEN nIndicator = 0, labelIndicator = 0;
  // Bound after the query runs; each SQLFetch then overwrites n, label and both indicators.
  ODBC_CHECK(checks, succeeded(api.SQLBindCol(s.handle, 1, SQL_C_SLONG, &n, 0, &nIndicator)));
  ODBC_CHECK(checks, succeeded(api.SQLBindCol(s.handle, 2, SQL_C_CHAR, label, sizeof label,
                                              &labelIndicator)));
  int rows = 0, wrong = 0;
  // The cap of 1000 ends the loop even if fetching never stops; SQL_NO_DATA, which is not success,
  // ends it normally.
  for (SQLRETURN r; rows < 1000 && succeeded(r = api.SQLFetch(s.handle));) {
    ++rows;
    const std::string expected = "row " + std::to_string(rows);
    // Row k must hold n = k. For k = 14 the label indicator must be SQL_NULL_DATA, and for k = 15
    // label must read "row 15".
    if (n != rows || (rows % 7 == 0 ? labelIndicator != SQL_NULL_DATA : expected != label))
      ++wrong;
  }
  ODBC_CHECK(checks, rows == 300, std::to_string(rows) + " rows");
  ODBC_CHECK(checks, wrong == 0, std::to_string(wrong) + " wrong rows");
  SQLLEN count = 0;
  // Only success is required, since the count ODBC reports for a SELECT is left to the driver.
  ODBC_CHECK(checks, succeeded(api.SQLRowCount(s.handle, &count)));
  // Drops the bindings to n and label, which are locals of this function.
  api.SQLFreeStmt(s.handle, SQL_UNBIND);
}

// Creates a table and checks what SQLTables and SQLColumns report for it.
void catalogs(const OdbcApi &api, const OdbcTarget &target, OdbcChecks &checks) {
  Session session(api, connectionString(target));
  if (!ODBC_CHECK(checks, session.connected, session.error()))
    return;
  Statement s(session);
  RUN_OK(checks, s, "DROP TABLE IF EXISTS odbc_catalog");
  RUN_OK(checks, s, "CREATE TABLE odbc_catalog (id INTEGER NOT NULL, name VARCHAR(20), born DATE)");
  // A catalog call made while a cursor is open fails with an invalid cursor state, so any cursor
  // is closed first.
  api.SQLFreeStmt(s.handle, SQL_CLOSE);
  // Null catalog and schema with length 0 and no type list leave only the table name to filter. As
  // an ODBC pattern argument, its underscore matches any one character, so exactly one row is
  // expected only while no other table name fits.
  ODBC_CHECK(checks, succeeded(api.SQLTables(s.handle, nullptr, 0, nullptr, 0, text("odbc_catalog"),
                                             SQL_NTS, nullptr, 0)),
             s.error());
  SQLSMALLINT columns = 0;
  // An ODBC 3 SQLTables result has 5 columns, of which column 3 is TABLE_NAME and column 4 is
  // TABLE_TYPE.
  ODBC_CHECK(checks, succeeded(api.SQLNumResultCols(s.handle, &columns)) && columns >= 5);
  int tables = 0;
  // The cap of 10 keeps a driver that returns rows without end from hanging the scenario.
  while (tables < 10 && succeeded(api.SQLFetch(s.handle))) {
    ++tables;
    ODBC_CHECK(checks, getText(api, s.handle, 3) == "odbc_catalog");
    ODBC_CHECK(checks, getText(api, s.handle, 4) == "TABLE");
  }
  ODBC_CHECK(checks, tables == 1, std::to_string(tables));
  api.SQLFreeStmt(s.handle, SQL_CLOSE);

  // 18 is the column count of an ODBC 3 SQLColumns result.
  ODBC_CHECK(checks, succeeded(api.SQLColumns(s.handle, nullptr, 0, nullptr, 0, text("odbc_catalog"),
                                              SQL_NTS, nullptr, 0)),
             s.error());
  ODBC_CHECK(checks, succeeded(api.SQLNumResultCols(s.handle, &columns)) && columns >= 18,
             std::to_string(columns));
  const char *names[] = {"id", "name", "born"};
  const SQLSMALLINT types[] = {SQL_INTEGER, SQL_VARCHAR, SQL_TYPE_DATE};
  int found = 0;
  while (found < 10 && succeeded(api.SQLFetch(s.handle))) {
    SQLSMALLINT type = 0, nullable = -1, position = 0;
    SQLLEN indicator = 0;
    // Columns 5, 11 and 17 are DATA_TYPE, NULLABLE and ORDINAL_POSITION. Their return values are
    // not checked, but the presets 0, -1 and 0 match none of the expected values, so a failed read
    // still fails the checks below.
    api.SQLGetData(s.handle, 5, SQL_C_SSHORT, &type, 0, &indicator);
    api.SQLGetData(s.handle, 11, SQL_C_SSHORT, &nullable, 0, &indicator);
    api.SQLGetData(s.handle, 17, SQL_C_SSHORT, &position, 0, &indicator);
    // Only the first three rows are compared, in ordinal order, against the names and types;
    // column 4 is COLUMN_NAME.
    if (found < 3) {
      const std::string name = getText(api, s.handle, 4);
      ODBC_CHECK(checks, name == names[found], name);
      ODBC_CHECK(checks, type == types[found], name + " type " + std::to_string(type));
      ODBC_CHECK(checks, position == found + 1, name + " position " + std::to_string(position));
      // Only id was declared NOT NULL, so only it must report SQL_NO_NULLS.
      ODBC_CHECK(checks, nullable == (found == 0 ? SQL_NO_NULLS : SQL_NULLABLE), name);
    }
    ++found;
  }
  // Exactly the three declared columns.
  ODBC_CHECK(checks, found == 3, std::to_string(found));
}

// Runs four failing statements and checks that each returns SQL_ERROR with the expected SQLSTATE,
// then that the connection still answers.
void errors(const OdbcApi &api, const OdbcTarget &target, OdbcChecks &checks) {
  Session session(api, connectionString(target));
  if (!ODBC_CHECK(checks, session.connected, session.error()))
    return;
  Statement s(session);
  RUN_OK(checks, s, "DROP TABLE IF EXISTS odbc_errors");
  RUN_OK(checks, s, "CREATE TABLE odbc_errors (a INTEGER PRIMARY KEY)");
  RUN_OK(checks, s, "INSERT INTO odbc_errors VALUES (1)");
  // The states are 42000 for a syntax error, 42S02 for a table not found, 42S22 for a column not
  // found, and 23000 for the integrity constraint violation of a second row with key 1.
  const struct {
    const char *sql, *state;
  } cases[] = {
      {"SELEKT 1", "42000"},
      {"SELECT * FROM odbc_no_such_table", "42S02"},
      {"SELECT no_such_column FROM odbc_errors", "42S22"},
      {"INSERT INTO odbc_errors VALUES (1)", "23000"},
  };
  for (const auto &c : cases) {
    const SQLRETURN r = s.run(c.sql);
    ODBC_CHECK(checks, r == SQL_ERROR, c.sql);
    // run() closes the cursor before each statement, and the state comes from the first diagnostic
    // record of this failure.
    ODBC_CHECK(checks, s.state() == c.state, std::string(c.sql) + ": " + s.error());
  }
  // The connection goes on after failures.
  ODBC_CHECK(checks, scalar(s, "SELECT count(*) FROM odbc_errors") == 1);
}

// Two connections to one database: the worker turns autocommit off, and the observer, left at the
// default, sees only what the worker commits.
void transactions(const OdbcApi &api, const OdbcTarget &target, OdbcChecks &checks) {
  Session observer(api, connectionString(target));
  Session worker(api, connectionString(target));
  // Only the worker's diagnostic is shown, even when it is the observer that failed.
  if (!ODBC_CHECK(checks, observer.connected && worker.connected, worker.error()))
    return;
  Statement o(observer), w(worker);
  RUN_OK(checks, o, "DROP TABLE IF EXISTS odbc_transactions");
  RUN_OK(checks, o, "CREATE TABLE odbc_transactions (a INTEGER)");
  ODBC_CHECK(checks, succeeded(api.SQLSetConnectAttr(worker.dbc, SQL_ATTR_AUTOCOMMIT,
                                                     reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)),
             worker.error());
  RUN_OK(checks, w, "INSERT INTO odbc_transactions VALUES (1)");
  // The worker sees its own uncommitted row.
  ODBC_CHECK(checks, scalar(w, "SELECT count(*) FROM odbc_transactions") == 1);
  ODBC_CHECK(checks, succeeded(api.SQLEndTran(SQL_HANDLE_DBC, worker.dbc, SQL_ROLLBACK)), worker.error());
  // After the rollback, the row is gone for the other connection too.
  ODBC_CHECK(checks, scalar(o, "SELECT count(*) FROM odbc_transactions") == 0);
  RUN_OK(checks, w, "INSERT INTO odbc_transactions VALUES (2)");
  RUN_OK(checks, w, "INSERT INTO odbc_transactions VALUES (3)");
  ODBC_CHECK(checks, succeeded(api.SQLEndTran(SQL_HANDLE_DBC, worker.dbc, SQL_COMMIT)), worker.error());
  // 2 + 3 = 5; had the rolled-back 1 survived, the sum would be 6.
  ODBC_CHECK(checks, scalar(o, "SELECT sum(a) FROM odbc_transactions") == 5);
  ODBC_CHECK(checks, succeeded(api.SQLSetConnectAttr(worker.dbc, SQL_ATTR_AUTOCOMMIT,
                                                     reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0)));
  // With autocommit back on, this insert is visible at once: 2 + 3 + 4 = 9.
  RUN_OK(checks, w, "INSERT INTO odbc_transactions VALUES (4)");
  ODBC_CHECK(checks, scalar(o, "SELECT sum(a) FROM odbc_transactions") == 9);
}

// What isql and pyodbc ask about results and types before they read them.
void describesResultsAndTypes(const OdbcApi &api, const OdbcTarget &target, OdbcChecks &checks) {
  Session session(api, connectionString(target));
  if (!ODBC_CHECK(checks, session.connected, session.error()))
    return;
  Statement s(session);
  RUN_OK(checks, s, "DROP TABLE IF EXISTS odbc_described");
  RUN_OK(checks, s, "CREATE TABLE odbc_described (id INTEGER, name VARCHAR(24), born DATE)");
  RUN_OK(checks, s, "INSERT INTO odbc_described VALUES (1, 'one', '2001-01-01')");
  // The alias label on name means SQL_DESC_LABEL must report the alias, not the column name.
  if (!RUN_OK(checks, s, "SELECT id, name AS label, born FROM odbc_described"))
    return;
  // Expected display sizes are 11 for an INTEGER (its 10 digits and a sign), 24 for the declared
  // length of VARCHAR(24), and 10 for a date written as yyyy-mm-dd.
  const struct {
    SQLUSMALLINT column;
    const char *label;
    SQLLEN displaySize;
  } expected[] = {{1, "id", 11}, {2, "label", 24}, {3, "born", 10}};
  for (const auto &e : expected) {
    char label[64] = {};
    SQLSMALLINT length = 0;
    SQLLEN number = 0;
    ODBC_CHECK(checks, succeeded(api.SQLColAttribute(s.handle, e.column, SQL_DESC_LABEL, label,
                                                     sizeof label, &length, &number)) &&
                           std::string(label) == e.label,
               label);
    // Reset so that a value left from the label call cannot pass for the display size.
    number = 0;
    ODBC_CHECK(checks, succeeded(api.SQLColAttribute(s.handle, e.column, SQL_DESC_DISPLAY_SIZE, nullptr, 0,
                                                     nullptr, &number)) &&
                           number == e.displaySize,
               std::string(e.label) + " display size " + std::to_string(number));
  }
  // Preset to -1 so an untouched output fails; a signed INTEGER must report SQL_FALSE.
  SQLLEN isUnsigned = -1;
  ODBC_CHECK(checks, succeeded(api.SQLColAttribute(s.handle, 1, SQL_DESC_UNSIGNED, nullptr, 0, nullptr,
                                                   &isUnsigned)) &&
                         isUnsigned == SQL_FALSE);
  ODBC_CHECK(checks, succeeded(api.SQLFetch(s.handle)));
  // Unlike SQLFreeStmt with SQL_CLOSE, SQLCloseCursor fails when no cursor is open, so success
  // shows that the SELECT left one open.
  ODBC_CHECK(checks, succeeded(api.SQLCloseCursor(s.handle)), s.error());
  // The same statement runs again once its cursor is closed.
  ODBC_CHECK(checks, succeeded(api.SQLExecDirect(s.handle, text("SELECT count(*) FROM odbc_described"),
                                                 SQL_NTS)),
             s.error());
  // Closes the count result unread so SQLGetTypeInfo can run on the handle.
  api.SQLFreeStmt(s.handle, SQL_CLOSE);

  // Each type must appear in its own SQLGetTypeInfo result under this TYPE_NAME.
  const struct {
    SQLSMALLINT type;
    const char *name;
  } types[] = {{SQL_INTEGER, "INTEGER"}, {SQL_VARCHAR, "VARCHAR"}, {SQL_TYPE_DATE, "DATE"},
               {SQL_TYPE_TIMESTAMP, "TIMESTAMP"}};
  for (const auto &t : types) {
    ODBC_CHECK(checks, succeeded(api.SQLGetTypeInfo(s.handle, t.type)), s.error());
    int rows = 0;
    bool named = false;
    // Reads up to 20 rows; at least one must have column 1, TYPE_NAME, equal to the name, and
    // column 2, DATA_TYPE, equal to the type asked for.
    for (; rows < 20 && succeeded(api.SQLFetch(s.handle)); ++rows) {
      SQLSMALLINT dataType = 0;
      SQLLEN indicator = 0;
      api.SQLGetData(s.handle, 2, SQL_C_SSHORT, &dataType, 0, &indicator);
      named = named || (getText(api, s.handle, 1) == t.name && dataType == t.type);
    }
    ODBC_CHECK(checks, rows >= 1 && named, std::string(t.name) + ": " + std::to_string(rows) + " rows");
    // Closes the result before the next type is asked for.
    api.SQLFreeStmt(s.handle, SQL_CLOSE);
  }
}

} // namespace

// Built once, on the first call. Each name becomes part of a test name and, on PostgreSQL, of a
// database name; all of them use only lowercase letters and underscores.
const std::vector<OdbcScenario> &odbcScenarios() {
  static const std::vector<OdbcScenario> scenarios = {
      {"connects", connects},       {"values_of_every_type", valuesOfEveryType},
      {"bound_columns", boundColumns}, {"catalogs", catalogs},
      {"errors", errors},           {"transactions", transactions},
      {"describes_results_and_types", describesResultsAndTypes},
  };
  return scenarios;
}

} // namespace kelodbc::test
