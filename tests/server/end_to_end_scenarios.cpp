// end_to_end_scenarios.cpp - logins, every type, catalogs, errors and
// several connections, through the client library's exports.
#include "end_to_end_scenarios.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace kelserver::test {

namespace {

// One error taken from the library's queue: its SQLSTATE, its message, and its native code, which
// stays 0 unless GetError sets it.
struct Error {
  std::string sqlState;
  std::string message;
  std::int32_t native = 0;
};

// The oldest queued error; an empty SQLSTATE... "00000" when none.
Error takeError(const KelApi &api) {
  // state has room for five SQLSTATE characters and a terminator. Both buffers start zeroed, so
  // each reads as an empty string if GetError leaves it untouched.
  char state[6] = {};
  char message[512] = {};
  Error error;
  api.GetError(state, message, sizeof message, &error.native);
  error.sqlState = state;
  error.message = message;
  return error;
}

// A login to database, with the create flag where the backend takes it.
KelDBC_Handle connect(const KelApi &api, const Target &target, const char *database,
                      std::int32_t recordMode = 0) {
  // The connection is always named "loopback". The last argument asks for database to be created,
  // and it is 1 only where target.mayCreate() allows it.
  return api.Connect(target.server.c_str(), recordMode, database, "loopback",
                     target.user.c_str(), target.password.c_str(), target.mayCreate() ? 1 : 0);
}

// True only when ExecDirect returns exactly 1; any other return counts as failure.
bool run(const KelApi &api, KelDBC_Handle connection, std::int32_t statement, const char *sql) {
  return api.ExecDirect(connection, statement, sql) == 1;
}

// Column attributes as GetColAttr reports them; ok is true only when that call returned 1.
struct Description {
  std::string name, table, typeName;
  std::int32_t sqlType = 0, number1 = 0, number2 = 0, nullable = 0, updatable = 0;
  bool ok = false;
};

Description describe(const KelApi &api, KelDBC_Handle connection, std::int32_t statement,
                     std::int32_t column) {
  // Each text buffer holds 32 characters and a terminator.
  char text1[33], text2[33], text3[33];
  Description d;
  d.ok = api.GetColAttr(connection, statement, column, text1, text2, text3, &d.nullable,
                        &d.updatable, &d.sqlType, &d.number1, &d.number2) == 1;
  d.name = text1;
  d.table = text2;
  d.typeName = text3;
  return d;
}

// A text value of the current row, or "<NULL>" / "<failed>".
std::string textValue(const KelApi &api, KelDBC_Handle connection, std::int32_t statement,
                      std::int32_t row, std::int32_t column) {
  // GetValue returns 1 for a value, 0 for NULL and anything else on failure. The zeroed 256-byte
  // buffer keeps a shorter text value terminated.
  char buffer[256] = {};
  std::int32_t type = 0;
  const std::int32_t result = api.GetValue(connection, statement, row, column, &type, buffer);
  return result == 1 ? std::string(buffer) : result == 0 ? "<NULL>" : "<failed>";
}

// The texts of one column over all rows of the open result.
std::vector<std::string> columnTexts(const KelApi &api, KelDBC_Handle connection,
                                     std::int32_t statement, std::int32_t column) {
  std::vector<std::string> texts;
  // Reads at most 1000 rows. CursorNext ends the loop when it returns 0, past the last row, or a
  // negative value, on failure, so a failure shows only as a shorter list.
  for (int guard = 0; guard < 1000; ++guard) {
    const std::int32_t row = api.CursorNext(connection, statement);
    if (row <= 0)
      break;
    texts.push_back(textValue(api, connection, statement, row, column));
  }
  return texts;
}

void loginAcceptedAndRefused(const KelApi &api, const Target &target, Checks &checks) {
  // create mirrors target.mayCreate(), so the refused logins below differ from the accepted one
  // only in their user or password.
  const std::int32_t create = target.mayCreate() ? 1 : 0;
  KelDBC_Handle accepted = connect(api, target, "logins");
  E2E_CHECK(checks, accepted != nullptr);
  E2E_CHECK(checks, api.Disconnect(accepted) == 1);

  // A wrong password must fail with SQLSTATE 28000 and native code 0.
  const KelDBC_Handle wrong = api.Connect(target.server.c_str(), 0, "logins", "loopback",
                                          target.user.c_str(), "not the password", create);
  E2E_CHECK(checks, wrong == nullptr);
  const Error refused = takeError(api);
  checks.context = "wrong password: " + refused.sqlState + " " + refused.message;
  E2E_CHECK(checks, refused.sqlState == "28000");
  E2E_CHECK(checks, refused.native == 0);

  // An unknown user must get the same 28000 and exactly the same message as the wrong password, so
  // the reply does not reveal which of the two was wrong.
  const KelDBC_Handle unknown = api.Connect(target.server.c_str(), 0, "logins", "loopback",
                                            "nobody", target.password.c_str(), create);
  E2E_CHECK(checks, unknown == nullptr);
  const Error unknownUser = takeError(api);
  checks.context = "unknown user: " + unknownUser.sqlState + " " + unknownUser.message;
  E2E_CHECK(checks, unknownUser.sqlState == "28000");
  E2E_CHECK(checks, unknownUser.message == refused.message);
  checks.context.clear();

  // A database name with a slash is refused with 08004. So is a database that was never made, when
  // asked for without the create flag.
  E2E_CHECK(checks, connect(api, target, "no/such") == nullptr);
  E2E_CHECK(checks, takeError(api).sqlState == "08004");
  const KelDBC_Handle missing = api.Connect(target.server.c_str(), 0, "never_made", "loopback",
                                            target.user.c_str(), target.password.c_str(), 0);
  E2E_CHECK(checks, missing == nullptr);
  E2E_CHECK(checks, takeError(api).sqlState == "08004");

  if (!target.mayCreate()) {
    // Refused even for a database that exists: nothing is made behind the
    // operator's back, and the login does not quietly go ahead.
    const KelDBC_Handle creating = api.Connect(target.server.c_str(), 0, "logins", "loopback",
                                               target.user.c_str(), target.password.c_str(), 1);
    E2E_CHECK(checks, creating == nullptr);
    const Error refusedCreate = takeError(api);
    checks.context = "create flag: " + refusedCreate.sqlState + " " + refusedCreate.message;
    E2E_CHECK(checks, refusedCreate.sqlState == "08004");
    E2E_CHECK(checks, !refusedCreate.message.empty());
    checks.context.clear();
    // Disconnects only if the login went through against expectation, so a failed check leaves no
    // connection open.
    if (creating)
      api.Disconnect(creating);
  }
}

// One column of the round trip: its name, its declared type, the parameter text bound for the
// first row, the code GetColAttr must describe, and the type GetValue must report for the value.
struct ColumnCase {
  const char *name;
  const char *declared;
  const char *bound; // parameter text of the first row
  std::int32_t describedType;
  std::int32_t valueType;
  const char *read; // the first row's value: numbers as numbers, dates as Y-M-D, times as H:M:S
};

// What a backend declares, and the SQL that reads the two rows back with
// the one holding values first.
struct TypeTable {
  std::vector<ColumnCase> columns;
  const char *select;
};

const TypeTable &typeTable(Backend backend) {
  // BOOLEAN is described as -7, but its value arrives as -6 and is read as one byte. DECIMAL(8,2)
  // is bound as 12.5 and reads back as 12.50. Dates and times read back without leading zeros
  // because readBack prints their fields with %u.
  static const TypeTable sqlite = {
      {
          {"i", "INTEGER", "-123456", 4, 4, "-123456"},
          {"si", "SMALLINT", "-2", 5, 5, "-2"},
          {"ti", "TINYINT", "-6", -6, -6, "-6"},
          {"r", "REAL", "1.5", 7, 7, "1.5"},
          {"f", "FLOAT", "0.25", 6, 6, "0.25"},
          {"d", "DOUBLE", "-2.5e100", 8, 8, "-2.5e100"},
          {"dt", "DATE", "2024-02-29", 9, 9, "2024-2-29"},
          {"tm", "TIME", "13:45:07", 10, 10, "13:45:7"},
          {"ts", "TIMESTAMP", "2024-02-29 13:45:07", 12, 12, "2024-02-29 13:45:07"},
          {"b", "BOOLEAN", "1", -7, -6, "1"},
          {"c", "CHAR(4)", "abcd", 1, 1, "abcd"},
          {"v", "VARCHAR(40)", "hello, world", 12, 12, "hello, world"},
          {"n", "NUMERIC(12)", "1234567890", 2, 2, "1234567890"},
          {"dc", "DECIMAL(8,2)", "12.5", 3, 3, "12.50"},
      },
      "SELECT * FROM every ORDER BY rowid"};
  // PostgreSQL has no TINYINT; its FLOAT is double precision and DECIMAL
  // is NUMERIC under another name, so they read back as such. Types of its
  // own come as the text the library accepts, a timestamp with time zone
  // in UTC.
  static const TypeTable postgres = {
      {
          {"i", "INTEGER", "-123456", 4, 4, "-123456"},
          {"si", "SMALLINT", "-2", 5, 5, "-2"},
          {"bi", "BIGINT", "-9007199254740993", 2, 2, "-9007199254740993"},
          {"r", "REAL", "1.5", 7, 7, "1.5"},
          {"f", "FLOAT", "0.25", 8, 8, "0.25"},
          {"d", "DOUBLE PRECISION", "-2.5e100", 8, 8, "-2.5e100"},
          {"dt", "DATE", "2024-02-29", 9, 9, "2024-2-29"},
          {"tm", "TIME", "13:45:07", 10, 10, "13:45:7"},
          {"ts", "TIMESTAMP", "2024-02-29 13:45:07", 12, 12, "2024-02-29 13:45:07"},
          {"tz", "TIMESTAMPTZ", "2024-02-29 13:45:07+02", 12, 12, "2024-02-29 11:45:07+00"},
          {"b", "BOOLEAN", "1", -7, -6, "1"},
          {"c", "CHAR(4)", "abcd", 1, 1, "abcd"},
          {"v", "VARCHAR(40)", "hello, world", 12, 12, "hello, world"},
          {"t", "TEXT", "any length", 12, 12, "any length"},
          {"n", "NUMERIC(12)", "1234567890", 2, 2, "1234567890"},
          {"dc", "DECIMAL(8,2)", "12.5", 2, 2, "12.50"},
          {"u", "UUID", "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11", 12, 12,
           "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
          {"j", "JSON", "{\"k\": [1, 2]}", 12, 12, "{\"k\": [1, 2]}"},
      },
      "SELECT * FROM every ORDER BY i NULLS LAST"};
  // Any backend other than Postgres gets the SQLite table.
  return backend == Backend::Postgres ? postgres : sqlite;
}

// The value in buffer, of a value reply's type, as ColumnCase::read writes it.
std::string readBack(std::int32_t type, const unsigned char *buffer) {
  // Copies sizeof value bytes from the start of buffer into a value of the argument's type, so the
  // buffer is read without casting its pointer to that type.
  auto as = [buffer](auto value) {
    std::memcpy(&value, buffer, sizeof value);
    return value;
  };
  char text[64];
  switch (type) {
  // Codes 4, 5 and -6 read 4, 2 and 1 bytes as signed integers. For example, a first byte of 0xFA
  // under -6 gives "-6".
  case 4: return std::to_string(as(std::int32_t{}));
  case 5: return std::to_string(as(std::int16_t{}));
  case -6: return std::to_string(as(std::int8_t{}));
  // Code 7 is a 4-byte float printed with %g. Codes 6 and 8 are doubles printed with %.17g, so
  // -2.5e100 may print with more digits, which readsAs tolerates.
  case 7: std::snprintf(text, sizeof text, "%g", static_cast<double>(as(float{}))); return text;
  case 6:
  case 8: std::snprintf(text, sizeof text, "%.17g", as(double{})); return text;
  case 9:
  // Dates (9) and times (10) are three 16-bit fields, so 2024, 2 and 29 print as "2024-2-29".
  case 10: {
    std::uint16_t fields[3];
    std::memcpy(fields, buffer, sizeof fields);
    std::snprintf(text, sizeof text, type == 9 ? "%u-%u-%u" : "%u:%u:%u", fields[0], fields[1],
                  fields[2]);
    return text;
  }
  // Any other code is taken as terminated text in the buffer.
  default: return reinterpret_cast<const char *>(buffer);
  }
}

// Whether the read-back value is the expected one: floating point types by
// value (so "-2.5e100" matches however it prints), the others by text.
bool readsAs(std::int32_t type, const unsigned char *buffer, const char *expected) {
  const std::string got = readBack(type, buffer);
  // Only codes 6, 7 and 8 compare by value: strtod is applied to both texts, so "-2.5e100" matches
  // however many digits %.17g prints.
  if (type == 6 || type == 7 || type == 8)
    return std::strtod(got.c_str(), nullptr) == std::strtod(expected, nullptr);
  return got == expected;
}

void everyTypeRoundTrips(const KelApi &api, const Target &target, Checks &checks) {
  const TypeTable &table = typeTable(target.backend);
  const std::vector<ColumnCase> &columns = table.columns;
  // columnCount sets both the number of placeholders and the number of columns described and read
  // below.
  const auto columnCount = static_cast<std::int32_t>(columns.size());
  KelDBC_Handle connection = connect(api, target, "types");
  E2E_CHECK(checks, connection != nullptr);
  if (!connection)
    return;
  const std::int32_t stm = api.CreateStm(connection);
  E2E_CHECK(checks, stm > 0);

  // Builds "CREATE TABLE every (i INTEGER, si SMALLINT, ...)" and an INSERT with one ? per column,
  // both in table order.
  std::string create = "CREATE TABLE every (", insert = "INSERT INTO every VALUES (";
  for (std::int32_t c = 0; c < columnCount; ++c) {
    create += std::string(c ? ", " : "") + columns[c].name + " " + columns[c].declared;
    insert += c ? ", ?" : "?";
  }
  E2E_CHECK(checks, run(api, connection, stm, (create + ")").c_str()));
  E2E_CHECK(checks, api.Prepare(connection, stm, (insert + ")").c_str()) == 1);
  // BindParam takes no position, so the parameters are bound one per column in the same order as
  // the placeholders.
  for (const ColumnCase &column : columns)
    E2E_CHECK(checks, api.BindParam(connection, stm, column.bound) == 1);
  E2E_CHECK(checks, api.Execute(connection, stm) == 1);
  E2E_CHECK(checks, api.RowCount(connection, stm) == 1);
  // No column declares a default, so this second row is NULL throughout. Both selects read it
  // after the first row: by rowid on SQLite, and with NULLS LAST on i in PostgreSQL.
  E2E_CHECK(checks, run(api, connection, stm, "INSERT INTO every DEFAULT VALUES"));

  E2E_CHECK(checks, run(api, connection, stm, table.select));
  E2E_CHECK(checks, api.ColCount(connection, stm) == columnCount);
  // GetColAttr and GetValue number columns from 1, hence c + 1.
  for (std::int32_t c = 0; c < columnCount; ++c) {
    const Description d = describe(api, connection, stm, c + 1);
    checks.context = columns[c].name;
    E2E_CHECK(checks, d.ok);
    E2E_CHECK(checks, d.name == columns[c].name);
    E2E_CHECK(checks, d.table == "every");
    E2E_CHECK(checks, d.sqlType == columns[c].describedType);
    E2E_CHECK(checks, d.nullable == 1 && d.updatable == 1);
  }
  checks.context.clear();
  // CursorNext returns the row's id, 1 for the first row, and GetValue is then given that id.
  E2E_CHECK(checks, api.CursorNext(connection, stm) == 1);
  for (std::int32_t c = 0; c < columnCount; ++c) {
    unsigned char buffer[256] = {};
    std::int32_t type = 0;
    checks.context = columns[c].name;
    E2E_CHECK(checks, api.GetValue(connection, stm, 1, c + 1, &type, buffer) == 1);
    E2E_CHECK(checks, type == columns[c].valueType);
    // context carries the column name and the text read back, so a failed comparison shows what
    // actually came back.
    checks.context += std::string(" read ") + readBack(type, buffer);
    E2E_CHECK(checks, readsAs(type, buffer, columns[c].read));
  }
  checks.context.clear();
  E2E_CHECK(checks, api.CursorNext(connection, stm) == 2);
  for (std::int32_t c = 0; c < columnCount; ++c) {
    unsigned char buffer[256] = {};
    std::int32_t type = 0;
    checks.context = columns[c].name;
    // Every column of the NULL row returns 0 but still reports its value type.
    E2E_CHECK(checks, api.GetValue(connection, stm, 2, c + 1, &type, buffer) == 0);
    E2E_CHECK(checks, type == columns[c].valueType);
  }
  checks.context.clear();
  E2E_CHECK(checks, api.CursorNext(connection, stm) == 0);
  // After the cursor has passed the end, RowCount gives the two rows read.
  E2E_CHECK(checks, api.RowCount(connection, stm) == 2);
  E2E_CHECK(checks, api.Disconnect(connection) == 1);
}

void catalogsInBothRecordModes(const KelApi &api, const Target &target, Checks &checks) {
  // Record modes 0 and 1 each run every check on a fresh connection. CREATE TABLE IF NOT EXISTS
  // lets the second pass reuse the tables the first pass made.
  for (std::int32_t recordMode : {0, 1}) {
    KelDBC_Handle connection = connect(api, target, "Catalog", recordMode);
    E2E_CHECK(checks, connection != nullptr);
    if (!connection)
      return;
    const std::int32_t stm = api.CreateStm(connection);
    E2E_CHECK(checks, run(api, connection, stm, "CREATE TABLE IF NOT EXISTS beta (id INTEGER "
                                                "PRIMARY KEY, label VARCHAR(12) NOT NULL)"));
    // A column without a type is SQLite's alone.
    E2E_CHECK(checks, run(api, connection, stm,
                          target.backend == Backend::Postgres
                              ? "CREATE TABLE IF NOT EXISTS alpha (x TEXT)"
                              : "CREATE TABLE IF NOT EXISTS alpha (x)"));

    // SelTables yields five columns with the table name third. The expected list puts alpha before
    // beta even though beta was created first.
    E2E_CHECK(checks, api.SelTables(connection, stm) == 1);
    E2E_CHECK(checks, api.ColCount(connection, stm) == 5);
    E2E_CHECK(checks, describe(api, connection, stm, 3).name == "TABLE_NAME");
    E2E_CHECK(checks, columnTexts(api, connection, stm, 3) ==
                          (std::vector<std::string>{"alpha", "beta"}));
    // columnTexts has used up the cursor, so SelTables is called again to read column 1, which
    // holds the database name "Catalog" for both tables.
    E2E_CHECK(checks, api.SelTables(connection, stm) == 1);
    E2E_CHECK(checks, columnTexts(api, connection, stm, 1) ==
                          (std::vector<std::string>{"Catalog", "Catalog"}));

    // SelColumns yields twelve columns, with the column name in 4 and the type name in 6.
    // VARCHAR(12) is listed as plain VARCHAR.
    E2E_CHECK(checks, api.SelColumns(connection, stm, "beta") == 1);
    E2E_CHECK(checks, api.ColCount(connection, stm) == 12);
    E2E_CHECK(checks, describe(api, connection, stm, 4).name == "COLUMN_NAME");
    E2E_CHECK(checks, columnTexts(api, connection, stm, 4) ==
                          (std::vector<std::string>{"id", "label"}));
    E2E_CHECK(checks, api.SelColumns(connection, stm, "beta") == 1);
    E2E_CHECK(checks, columnTexts(api, connection, stm, 6) ==
                          (std::vector<std::string>{"INTEGER", "VARCHAR"}));
    // Asking for a table that does not exist still succeeds, with no rows.
    E2E_CHECK(checks, api.SelColumns(connection, stm, "none") == 1);
    E2E_CHECK(checks, api.CursorNext(connection, stm) == 0);
    E2E_CHECK(checks, api.Disconnect(connection) == 1);
  }
}

void errorsReachTheQueue(const KelApi &api, const Target &target, Checks &checks) {
  KelDBC_Handle connection = connect(api, target, "errors");
  E2E_CHECK(checks, connection != nullptr);
  if (!connection)
    return;
  const std::int32_t stm = api.CreateStm(connection);
  // The native code is the database's own: SQLite's result code, and in
  // front of PostgreSQL none, with PostgreSQL's SQLSTATE in the message.
  const bool postgres = target.backend == Backend::Postgres;
  // For each failing statement: the SQLSTATE the library must report, SQLite's native code, and
  // the PostgreSQL SQLSTATE expected inside the message.
  const struct {
    const char *sql;
    const char *sqlState;
    std::int32_t sqliteNative;
    const char *postgresState;
  } cases[] = {
      {"SELEC 1", "37000", 1, "42601"},
      {"SELECT * FROM nowhere", "S0002", 1, "42P01"},
      {"INSERT INTO k VALUES (1)", "23000", 1555, "23505"},
  };
  // Table k with row 1 is created first, so the third case's insert repeats an existing primary
  // key.
  E2E_CHECK(checks, run(api, connection, stm, "CREATE TABLE k (id INTEGER PRIMARY KEY)"));
  E2E_CHECK(checks, run(api, connection, stm, "INSERT INTO k VALUES (1)"));
  for (const auto &c : cases) {
    checks.context = c.sql;
    E2E_CHECK(checks, !run(api, connection, stm, c.sql));
    const Error error = takeError(api);
    checks.context += " -> " + error.sqlState + " " + std::to_string(error.native) + " " +
                      error.message;
    E2E_CHECK(checks, error.sqlState == c.sqlState);
    E2E_CHECK(checks, error.native == (postgres ? 0 : c.sqliteNative));
    E2E_CHECK(checks, !error.message.empty());
    if (postgres)
      E2E_CHECK(checks, error.message.find(c.postgresState) != std::string::npos);
    // Each failure queues exactly one error, so once it is taken the queue reads "00000".
    E2E_CHECK(checks, takeError(api).sqlState == "00000");
  }
  checks.context.clear();
  // An unknown column fails during Prepare itself, with S0022.
  E2E_CHECK(checks, api.Prepare(connection, stm, "SELECT missing FROM k") == 0);
  E2E_CHECK(checks, takeError(api).sqlState == "S0022");
  std::int32_t type = 0;
  char buffer[256];
  // With no result open, GetValue returns -1 and queues 24000.
  E2E_CHECK(checks, api.GetValue(connection, stm, 1, 1, &type, buffer) == -1);
  E2E_CHECK(checks, takeError(api).sqlState == "24000");
  E2E_CHECK(checks, api.Disconnect(connection) == 1);
}

void statementLifecycle(const KelApi &api, const Target &target, Checks &checks) {
  KelDBC_Handle connection = connect(api, target, "lifecycle");
  E2E_CHECK(checks, connection != nullptr);
  if (!connection)
    return;
  const std::int32_t stm = api.CreateStm(connection);
  char name[33] = {};
  // A new statement's cursor name is SQL_CUR followed by its number, for example SQL_CUR1 for
  // statement 1. SetCursorName replaces it.
  E2E_CHECK(checks, api.GetCursorName(connection, stm, name) == 1);
  E2E_CHECK(checks, std::string(name) == "SQL_CUR" + std::to_string(stm));
  E2E_CHECK(checks, api.SetCursorName(connection, stm, "orders") == 1);
  E2E_CHECK(checks, api.GetCursorName(connection, stm, name) == 1);
  E2E_CHECK(checks, std::string(name) == "orders");
  E2E_CHECK(checks, run(api, connection, stm, "SELECT 1 UNION ALL SELECT 2"));
  E2E_CHECK(checks, api.CursorNext(connection, stm) == 1);
  // After CloseCursor, CursorNext fails with 24000, yet Execute reruns the same text and both rows
  // come back again.
  E2E_CHECK(checks, api.CloseCursor(connection, stm) == 1);
  E2E_CHECK(checks, api.CursorNext(connection, stm) == -1);
  E2E_CHECK(checks, takeError(api).sqlState == "24000");
  E2E_CHECK(checks, api.Execute(connection, stm) == 1);
  E2E_CHECK(checks, columnTexts(api, connection, stm, 1).size() == 2);
  E2E_CHECK(checks, api.DeleteStm(connection, stm) == 1);
  // After DeleteStm the statement number is unknown, so ColCount returns -1 and queues S1000.
  E2E_CHECK(checks, api.ColCount(connection, stm) == -1);
  E2E_CHECK(checks, takeError(api).sqlState == "S1000");
  E2E_CHECK(checks, api.Disconnect(connection) == 1);
}

void severalConnectionsAtOnce(const KelApi &api, const Target &target, Checks &checks) {
  KelDBC_Handle writer = connect(api, target, "shared");
  KelDBC_Handle reader = connect(api, target, "shared");
  KelDBC_Handle other = connect(api, target, "shared");
  E2E_CHECK(checks, writer && reader && other);
  if (!writer || !reader || !other)
    return;
  const std::int32_t w = api.CreateStm(writer), r = api.CreateStm(reader),
                     o = api.CreateStm(other);
  E2E_CHECK(checks, run(api, writer, w, "CREATE TABLE notes (n INTEGER)"));
  E2E_CHECK(checks, run(api, writer, w, "INSERT INTO notes VALUES (1), (2), (3)"));
  // A reader in the middle of its rows does not stop another writer.
  E2E_CHECK(checks, run(api, reader, r, "SELECT n FROM notes ORDER BY n"));
  // reader has taken one row when other inserts 4, and it still sees only 1, 2 and 3 before 0.
  E2E_CHECK(checks, api.CursorNext(reader, r) == 1);
  E2E_CHECK(checks, run(api, other, o, "INSERT INTO notes VALUES (4)"));
  E2E_CHECK(checks, api.CursorNext(reader, r) == 2);
  E2E_CHECK(checks, api.CursorNext(reader, r) == 3);
  E2E_CHECK(checks, api.CursorNext(reader, r) == 0);
  // The count, made on writer after the insert from other, sees all four rows.
  E2E_CHECK(checks, run(api, writer, w, "SELECT count(*) FROM notes"));
  E2E_CHECK(checks, api.CursorNext(writer, w) == 1);
  // PostgreSQL counts in BIGINT, which comes as a number in text.
  const std::int32_t countType = target.backend == Backend::Postgres ? 2 : 4;
  std::int32_t type = 0;
  unsigned char count[256] = {}; // a text value fills the whole buffer
  E2E_CHECK(checks, api.GetValue(writer, w, 1, 1, &type, count) == 1);
  // Under code 2, readBack treats the buffer as text and gives "4". Under code 4 on SQLite, it
  // reads a 32-bit integer.
  E2E_CHECK(checks, type == countType && readBack(type, count) == "4");
  for (KelDBC_Handle connection : {writer, reader, other})
    E2E_CHECK(checks, api.Disconnect(connection) == 1);
}

} // namespace

// A passing check only increments passed. A failure is kept as "line N: what", followed by the
// context in brackets when one is set.
void Checks::check(bool ok, const char *what, int line) {
  if (ok)
    ++passed;
  else
    failures.push_back("line " + std::to_string(line) + ": " + what +
                       (context.empty() ? "" : " [" + context + "]"));
}

// Each scenario lists the databases it needs, which the PostgreSQL test creates before starting
// the server. The list is built once, on the first call.
const std::vector<Scenario> &endToEndScenarios() {
  static const std::vector<Scenario> scenarios = {
      {"LoginAcceptedAndRefused", loginAcceptedAndRefused, {"logins"}},
      {"EveryTypeRoundTrips", everyTypeRoundTrips, {"types"}},
      {"CatalogsInBothRecordModes", catalogsInBothRecordModes, {"Catalog"}},
      {"ErrorsReachTheQueue", errorsReachTheQueue, {"errors"}},
      {"StatementLifecycle", statementLifecycle, {"lifecycle"}},
      {"SeveralConnectionsAtOnce", severalConnectionsAtOnce, {"shared"}},
  };
  return scenarios;
}

} // namespace kelserver::test
