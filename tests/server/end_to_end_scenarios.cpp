// end_to_end_scenarios.cpp - logins, every type, catalogs, errors and
// several connections, through the client library's exports.
#include "end_to_end_scenarios.h"

#include <cstdint>
#include <cstring>
#include <set>

namespace kelserver::test {

namespace {

struct Error {
  std::string sqlState;
  std::string message;
  std::int32_t native = 0;
};

// The oldest queued error; an empty SQLSTATE... "00000" when none.
Error takeError(const KelApi &api) {
  char state[6] = {};
  char message[512] = {};
  Error error;
  api.GetError(state, message, sizeof message, &error.native);
  error.sqlState = state;
  error.message = message;
  return error;
}

KelDBC_Handle connect(const KelApi &api, const Target &target, const char *database,
                      std::int32_t recordMode = 0) {
  return api.Connect(target.server.c_str(), recordMode, database, "loopback",
                     target.user.c_str(), target.password.c_str(), 1);
}

bool run(const KelApi &api, KelDBC_Handle connection, std::int32_t statement, const char *sql) {
  return api.ExecDirect(connection, statement, sql) == 1;
}

struct Description {
  std::string name, table, typeName;
  std::int32_t sqlType = 0, number1 = 0, number2 = 0, nullable = 0, updatable = 0;
  bool ok = false;
};

Description describe(const KelApi &api, KelDBC_Handle connection, std::int32_t statement,
                     std::int32_t column) {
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
  char buffer[256] = {};
  std::int32_t type = 0;
  const std::int32_t result = api.GetValue(connection, statement, row, column, &type, buffer);
  return result == 1 ? std::string(buffer) : result == 0 ? "<NULL>" : "<failed>";
}

// The texts of one column over all rows of the open result.
std::vector<std::string> columnTexts(const KelApi &api, KelDBC_Handle connection,
                                     std::int32_t statement, std::int32_t column) {
  std::vector<std::string> texts;
  for (int guard = 0; guard < 1000; ++guard) {
    const std::int32_t row = api.CursorNext(connection, statement);
    if (row <= 0)
      break;
    texts.push_back(textValue(api, connection, statement, row, column));
  }
  return texts;
}

void loginAcceptedAndRefused(const KelApi &api, const Target &target, Checks &checks) {
  KelDBC_Handle accepted = connect(api, target, "logins");
  E2E_CHECK(checks, accepted != nullptr);
  E2E_CHECK(checks, api.Disconnect(accepted) == 1);

  const KelDBC_Handle wrong = api.Connect(target.server.c_str(), 0, "logins", "loopback",
                                          target.user.c_str(), "not the password", 1);
  E2E_CHECK(checks, wrong == nullptr);
  const Error refused = takeError(api);
  E2E_CHECK(checks, refused.sqlState == "28000");
  E2E_CHECK(checks, refused.native == 0);

  const KelDBC_Handle unknown = api.Connect(target.server.c_str(), 0, "logins", "loopback",
                                            "nobody", target.password.c_str(), 1);
  E2E_CHECK(checks, unknown == nullptr);
  const Error unknownUser = takeError(api);
  E2E_CHECK(checks, unknownUser.sqlState == "28000");
  E2E_CHECK(checks, unknownUser.message == refused.message);

  E2E_CHECK(checks, connect(api, target, "no/such") == nullptr);
  E2E_CHECK(checks, takeError(api).sqlState == "08004");
  const KelDBC_Handle missing = api.Connect(target.server.c_str(), 0, "never_made", "loopback",
                                            target.user.c_str(), target.password.c_str(), 0);
  E2E_CHECK(checks, missing == nullptr);
  E2E_CHECK(checks, takeError(api).sqlState == "08004");
}

struct ColumnCase {
  const char *name;
  const char *declared;
  const char *bound; // parameter text of the first row
  std::int32_t describedType;
  std::int32_t valueType;
};

const ColumnCase kColumns[] = {
    {"i", "INTEGER", "-123456", 4, 4},
    {"si", "SMALLINT", "-2", 5, 5},
    {"ti", "TINYINT", "-6", -6, -6},
    {"r", "REAL", "1.5", 7, 7},
    {"f", "FLOAT", "0.25", 6, 6},
    {"d", "DOUBLE", "-2.5e100", 8, 8},
    {"dt", "DATE", "2024-02-29", 9, 9},
    {"tm", "TIME", "13:45:07", 10, 10},
    {"ts", "TIMESTAMP", "2024-02-29 13:45:07", 12, 12},
    {"b", "BOOLEAN", "1", -7, -6},
    {"c", "CHAR(4)", "abcd", 1, 1},
    {"v", "VARCHAR(40)", "hello, world", 12, 12},
    {"n", "NUMERIC(12)", "1234567890", 2, 2},
    {"dc", "DECIMAL(8,2)", "12.5", 3, 3},
};
constexpr std::int32_t kColumnCount = static_cast<std::int32_t>(sizeof kColumns / sizeof kColumns[0]);

// Checks the first row's value of column c (from 0) in valueBuffer.
void checkValue(Checks &checks, std::size_t c, const unsigned char *buffer) {
  auto as = [buffer](auto value) {
    std::memcpy(&value, buffer, sizeof value);
    return value;
  };
  switch (c) {
  case 0: E2E_CHECK(checks, as(std::int32_t{}) == -123456); break;
  case 1: E2E_CHECK(checks, as(std::int16_t{}) == -2); break;
  case 2: E2E_CHECK(checks, as(std::int8_t{}) == -6); break;
  case 3: E2E_CHECK(checks, as(float{}) == 1.5f); break;
  case 4: E2E_CHECK(checks, as(double{}) == 0.25); break;
  case 5: E2E_CHECK(checks, as(double{}) == -2.5e100); break;
  case 6: {
    std::uint16_t date[3];
    std::memcpy(date, buffer, sizeof date);
    E2E_CHECK(checks, date[0] == 2024 && date[1] == 2 && date[2] == 29);
    break;
  }
  case 7: {
    std::uint16_t time[3];
    std::memcpy(time, buffer, sizeof time);
    E2E_CHECK(checks, time[0] == 13 && time[1] == 45 && time[2] == 7);
    break;
  }
  case 9: E2E_CHECK(checks, buffer[0] == 1); break;
  default: {
    const char *expected[] = {"2024-02-29 13:45:07", "", "abcd", "hello, world", "1234567890",
                              "12.50"};
    E2E_CHECK(checks, std::string(reinterpret_cast<const char *>(buffer)) == expected[c - 8]);
  }
  }
}

void everyTypeRoundTrips(const KelApi &api, const Target &target, Checks &checks) {
  KelDBC_Handle connection = connect(api, target, "types");
  E2E_CHECK(checks, connection != nullptr);
  if (!connection)
    return;
  const std::int32_t stm = api.CreateStm(connection);
  E2E_CHECK(checks, stm > 0);

  std::string create = "CREATE TABLE every (", insert = "INSERT INTO every VALUES (";
  for (std::int32_t c = 0; c < kColumnCount; ++c) {
    create += std::string(c ? ", " : "") + kColumns[c].name + " " + kColumns[c].declared;
    insert += c ? ", ?" : "?";
  }
  E2E_CHECK(checks, run(api, connection, stm, (create + ")").c_str()));
  E2E_CHECK(checks, api.Prepare(connection, stm, (insert + ")").c_str()) == 1);
  for (const ColumnCase &column : kColumns)
    E2E_CHECK(checks, api.BindParam(connection, stm, column.bound) == 1);
  E2E_CHECK(checks, api.Execute(connection, stm) == 1);
  E2E_CHECK(checks, api.RowCount(connection, stm) == 1);
  E2E_CHECK(checks, run(api, connection, stm, "INSERT INTO every DEFAULT VALUES"));

  E2E_CHECK(checks, run(api, connection, stm, "SELECT * FROM every ORDER BY rowid"));
  E2E_CHECK(checks, api.ColCount(connection, stm) == kColumnCount);
  for (std::int32_t c = 0; c < kColumnCount; ++c) {
    const Description d = describe(api, connection, stm, c + 1);
    E2E_CHECK(checks, d.ok);
    E2E_CHECK(checks, d.name == kColumns[c].name);
    E2E_CHECK(checks, d.table == "every");
    E2E_CHECK(checks, d.sqlType == kColumns[c].describedType);
    E2E_CHECK(checks, d.nullable == 1 && d.updatable == 1);
  }
  E2E_CHECK(checks, api.CursorNext(connection, stm) == 1);
  for (std::int32_t c = 0; c < kColumnCount; ++c) {
    unsigned char buffer[256] = {};
    std::int32_t type = 0;
    E2E_CHECK(checks, api.GetValue(connection, stm, 1, c + 1, &type, buffer) == 1);
    E2E_CHECK(checks, type == kColumns[c].valueType);
    checkValue(checks, static_cast<std::size_t>(c), buffer);
  }
  E2E_CHECK(checks, api.CursorNext(connection, stm) == 2);
  for (std::int32_t c = 0; c < kColumnCount; ++c) {
    unsigned char buffer[256] = {};
    std::int32_t type = 0;
    E2E_CHECK(checks, api.GetValue(connection, stm, 2, c + 1, &type, buffer) == 0);
    E2E_CHECK(checks, type == kColumns[c].valueType);
  }
  E2E_CHECK(checks, api.CursorNext(connection, stm) == 0);
  E2E_CHECK(checks, api.RowCount(connection, stm) == 2);
  E2E_CHECK(checks, api.Disconnect(connection) == 1);
}

void catalogsInBothRecordModes(const KelApi &api, const Target &target, Checks &checks) {
  for (std::int32_t recordMode : {0, 1}) {
    KelDBC_Handle connection = connect(api, target, "Catalog", recordMode);
    E2E_CHECK(checks, connection != nullptr);
    if (!connection)
      return;
    const std::int32_t stm = api.CreateStm(connection);
    E2E_CHECK(checks, run(api, connection, stm, "CREATE TABLE IF NOT EXISTS beta (id INTEGER "
                                                "PRIMARY KEY, label VARCHAR(12) NOT NULL)"));
    E2E_CHECK(checks, run(api, connection, stm, "CREATE TABLE IF NOT EXISTS alpha (x)"));

    E2E_CHECK(checks, api.SelTables(connection, stm) == 1);
    E2E_CHECK(checks, api.ColCount(connection, stm) == 5);
    E2E_CHECK(checks, describe(api, connection, stm, 3).name == "TABLE_NAME");
    E2E_CHECK(checks, columnTexts(api, connection, stm, 3) ==
                          (std::vector<std::string>{"alpha", "beta"}));
    E2E_CHECK(checks, api.SelTables(connection, stm) == 1);
    E2E_CHECK(checks, columnTexts(api, connection, stm, 1) ==
                          (std::vector<std::string>{"Catalog", "Catalog"}));

    E2E_CHECK(checks, api.SelColumns(connection, stm, "beta") == 1);
    E2E_CHECK(checks, api.ColCount(connection, stm) == 12);
    E2E_CHECK(checks, describe(api, connection, stm, 4).name == "COLUMN_NAME");
    E2E_CHECK(checks, columnTexts(api, connection, stm, 4) ==
                          (std::vector<std::string>{"id", "label"}));
    E2E_CHECK(checks, api.SelColumns(connection, stm, "beta") == 1);
    E2E_CHECK(checks, columnTexts(api, connection, stm, 6) ==
                          (std::vector<std::string>{"INTEGER", "VARCHAR"}));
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
  const struct {
    const char *sql;
    const char *sqlState;
    std::int32_t native;
  } cases[] = {
      {"SELEC 1", "37000", 1},
      {"SELECT * FROM nowhere", "S0002", 1},
      {"INSERT INTO k VALUES (1)", "23000", 1555},
  };
  E2E_CHECK(checks, run(api, connection, stm, "CREATE TABLE k (id INTEGER PRIMARY KEY)"));
  E2E_CHECK(checks, run(api, connection, stm, "INSERT INTO k VALUES (1)"));
  for (const auto &c : cases) {
    E2E_CHECK(checks, !run(api, connection, stm, c.sql));
    const Error error = takeError(api);
    E2E_CHECK(checks, error.sqlState == c.sqlState);
    E2E_CHECK(checks, error.native == c.native);
    E2E_CHECK(checks, !error.message.empty());
    E2E_CHECK(checks, takeError(api).sqlState == "00000");
  }
  E2E_CHECK(checks, api.Prepare(connection, stm, "SELECT missing FROM k") == 0);
  E2E_CHECK(checks, takeError(api).sqlState == "S0022");
  std::int32_t type = 0;
  char buffer[256];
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
  E2E_CHECK(checks, api.GetCursorName(connection, stm, name) == 1);
  E2E_CHECK(checks, std::string(name) == "SQL_CUR" + std::to_string(stm));
  E2E_CHECK(checks, api.SetCursorName(connection, stm, "orders") == 1);
  E2E_CHECK(checks, api.GetCursorName(connection, stm, name) == 1);
  E2E_CHECK(checks, std::string(name) == "orders");
  E2E_CHECK(checks, run(api, connection, stm, "SELECT 1 UNION ALL SELECT 2"));
  E2E_CHECK(checks, api.CursorNext(connection, stm) == 1);
  E2E_CHECK(checks, api.CloseCursor(connection, stm) == 1);
  E2E_CHECK(checks, api.CursorNext(connection, stm) == -1);
  E2E_CHECK(checks, takeError(api).sqlState == "24000");
  E2E_CHECK(checks, api.Execute(connection, stm) == 1);
  E2E_CHECK(checks, columnTexts(api, connection, stm, 1).size() == 2);
  E2E_CHECK(checks, api.DeleteStm(connection, stm) == 1);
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
  E2E_CHECK(checks, api.CursorNext(reader, r) == 1);
  E2E_CHECK(checks, run(api, other, o, "INSERT INTO notes VALUES (4)"));
  E2E_CHECK(checks, api.CursorNext(reader, r) == 2);
  E2E_CHECK(checks, api.CursorNext(reader, r) == 3);
  E2E_CHECK(checks, api.CursorNext(reader, r) == 0);
  E2E_CHECK(checks, run(api, writer, w, "SELECT count(*) FROM notes"));
  E2E_CHECK(checks, api.CursorNext(writer, w) == 1);
  std::int32_t type = 0, count = 0;
  E2E_CHECK(checks, api.GetValue(writer, w, 1, 1, &type, &count) == 1);
  E2E_CHECK(checks, type == 4 && count == 4);
  for (KelDBC_Handle connection : {writer, reader, other})
    E2E_CHECK(checks, api.Disconnect(connection) == 1);
}

} // namespace

void Checks::check(bool ok, const char *what, int line) {
  if (ok)
    ++passed;
  else
    failures.push_back("line " + std::to_string(line) + ": " + what);
}

const std::vector<Scenario> &endToEndScenarios() {
  static const std::vector<Scenario> scenarios = {
      {"LoginAcceptedAndRefused", loginAcceptedAndRefused},
      {"EveryTypeRoundTrips", everyTypeRoundTrips},
      {"CatalogsInBothRecordModes", catalogsInBothRecordModes},
      {"ErrorsReachTheQueue", errorsReachTheQueue},
      {"StatementLifecycle", statementLifecycle},
      {"SeveralConnectionsAtOnce", severalConnectionsAtOnce},
  };
  return scenarios;
}

} // namespace kelserver::test
