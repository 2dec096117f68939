// Statements over an in-memory database: catalog commands exactly as the
// client library sends them, parameters, counts and descriptions.
#include "catalog.h"
#include "messages.h"
#include "sqlite_engine.h"
#include "statement.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelserver {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The FORMAT clauses name the five result columns; the listing is sorted by type, then qualifier,
// owner and name.
const std::string kFormat =
    "FORMAT COL 1 NAME 'TABLE_QUALIFIER' FORMAT COL 2 NAME 'TABLE_OWNER' FORMAT COL 3 NAME "
    "'TABLE_NAME' FORMAT COL 4 NAME 'TABLE_TYPE' FORMAT COL 5 NAME 'REMARKS' ORDER BY 4, 1, 2, 3";
// The same listing is read from $TAB by TABLE and from $REC by RECNAME; both must give identical
// rows.
const std::string kTablesByTable = "SELECT 'DB1', '', TABLE, 'TABLE', '' FROM DB1.$TAB " + kFormat;
const std::string kTablesByRecord =
    "SELECT 'DB1', '', RECNAME, 'TABLE', '' FROM DB1.$REC " + kFormat;
// The table name goes between single quotes without escaping, so a quote inside it reaches the
// parser unchanged.
std::string columnsCommand(const char *catalog, const char *table) {
  return std::string("SELECT TABLE_QUALIFIER, TABLE_OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE, "
                     "TYPE_NAME, PRECISION, LENGTH, SCALE, RADIX, NULLABLE, REMARKS FROM DB1.") +
         catalog + " WHERE TABLE_NAME EQ '" + table +
         "' ORDER BY TABLE_QUALIFIER, TABLE_OWNER, TABLE_NAME";
}

// A value as text: numbers in decimal, NULL as "NULL".
std::string render(const EncodedValue &value) {
  if (!value.present)
    return "NULL";
  switch (value.sqlType) {
  case sqltype::kInteger: return std::to_string(static_cast<std::int32_t>(keldbc::loadBE32(value.bytes)));
  case sqltype::kSmallInt: return std::to_string(static_cast<std::int16_t>(keldbc::loadBE16(value.bytes)));
  case sqltype::kTinyInt: return std::to_string(static_cast<std::int8_t>(value.bytes[0]));
  default: return reinterpret_cast<const char *>(value.bytes);
  }
}

class StatementTest : public ::testing::Test {
protected:
  // T1 declares five column types, alpha declares none, v is a view and T1_name is an index that
  // no table listing may show.
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    connection = makeSqliteConnection(db);
    ASSERT_TRUE(registerCatalogFunctions(db));
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE T1 (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, "
                           "price DECIMAL(8,2), born DATE, flag BOOLEAN);"
                           "CREATE TABLE alpha (x);"
                           "CREATE VIEW v AS SELECT id FROM T1;"
                           "CREATE INDEX T1_name ON T1 (name);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  void TearDown() override {
    // The prepared statement needs its database open, and connection owns db, so the order of
    // these resets matters.
    statement.prepared.reset(); // before its database closes
    connection.reset();
  }

  // Executes text directly and reads every row.
  Rows run(const std::string &text) {
    Failure failure;
    EXPECT_TRUE(prepareStatement(*connection, "db1", statement, text, &failure) &&
                executeStatement(statement, &failure))
        << failure.sqlState << " " << failure.message;
    Rows rows;
    // The guard caps a cursor that never ends at 1000 rows; columns are read from 1 up, as
    // readValue numbers them.
    for (int guard = 0; guard < 1000; ++guard) {
      const std::int32_t row = advanceCursor(statement, &failure);
      if (row <= 0)
        break;
      rows.emplace_back();
      for (std::size_t c = 1; c <= statement.columns.size(); ++c) {
        EncodedValue value;
        EXPECT_TRUE(readValue(statement, row, static_cast<std::int32_t>(c), &value, &failure));
        rows.back().push_back(render(value));
      }
    }
    return rows;
  }

  std::vector<std::string> columnNames() const {
    std::vector<std::string> names;
    for (const ColumnInfo &column : statement.columns)
      names.push_back(column.name);
    return names;
  }

  sqlite3 *db = nullptr;
  std::unique_ptr<Connection> connection; // owns db
  Statement statement;
};

TEST_F(StatementTest, TableListingsInBothRecordModes) {
  for (const std::string &command : {kTablesByTable, kTablesByRecord}) {
    SCOPED_TRACE(command);
    // alpha sorts before T1, so names compare without regard to case; the view is listed as a
    // TABLE.
    EXPECT_EQ(run(command), (Rows{{"DB1", "", "alpha", "TABLE", ""},
                                  {"DB1", "", "T1", "TABLE", ""},
                                  {"DB1", "", "v", "TABLE", ""}}));
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"TABLE_QUALIFIER", "TABLE_OWNER",
                                                       "TABLE_NAME", "TABLE_TYPE", "REMARKS"}));
    EXPECT_EQ(statement.rowCount, 3);
  }
}

TEST_F(StatementTest, ColumnListingsInBothRecordModes) {
  for (const char *catalog : {"$ODBCCOL", "$ODBCVAR"}) {
    SCOPED_TRACE(catalog);
    // Table names match without regard to case, as SQLite's do.
    EXPECT_EQ(run(columnsCommand(catalog, "t1")),
              (Rows{{"db1", "", "T1", "id", "4", "INTEGER", "10", "4", "0", "10", "0", ""},
                    {"db1", "", "T1", "name", "12", "VARCHAR", "20", "20", "0", "NULL", "0", ""},
                    {"db1", "", "T1", "price", "3", "DECIMAL", "8", "10", "2", "10", "1", ""},
                    {"db1", "", "T1", "born", "9", "DATE", "10", "6", "0", "NULL", "1", ""},
                    {"db1", "", "T1", "flag", "-7", "BIT", "1", "1", "0", "NULL", "1", ""}}));
    EXPECT_EQ(statement.columns.size(), 12u);
    EXPECT_EQ(statement.columns[6].name, "PRECISION");
  }
  // An unknown table gives an empty result, not an error.
  EXPECT_EQ(run(columnsCommand("$ODBCCOL", "nowhere")), Rows{});
}

TEST_F(StatementTest, ATableNameWithAQuoteReachesSqliteAsItIs) {
  Failure failure;
  // The quote in it's ends the literal early, so preparing fails with the syntax-error state
  // 37000.
  EXPECT_FALSE(prepareStatement(*connection, "db1", statement, columnsCommand("$ODBCCOL", "it's"), &failure));
  EXPECT_EQ(failure.sqlState, "37000");
}

TEST_F(StatementTest, ParametersAreTheTextsBoundSinceTheLastExecution) {
  Failure failure;
  ASSERT_TRUE(prepareStatement(*connection, "db1", statement, "INSERT INTO T1 (name, price) VALUES (?, ?)",
                               &failure));
  // One text for two placeholders is refused with 07001, and the bound texts are cleared even
  // after the failure.
  statement.boundTexts = {"only one"};
  EXPECT_FALSE(executeStatement(statement, &failure));
  EXPECT_EQ(failure.sqlState, "07001");
  EXPECT_TRUE(statement.boundTexts.empty());
  statement.boundTexts = {"pen", "1.25"};
  ASSERT_TRUE(executeStatement(statement, &failure)) << failure.message;
  EXPECT_EQ(statement.rowCount, 1);
  // The text "1.25" is stored as real because the DECIMAL column gives it numeric affinity.
  EXPECT_EQ(run("SELECT name, price, typeof(price) FROM T1"),
            (Rows{{"pen", "1.25", "real"}}));
  EXPECT_EQ(run("UPDATE T1 SET price = 2"), Rows{});
  // rowCount counts the one row updated; a CREATE changes no rows and reports 0.
  EXPECT_EQ(statement.rowCount, 1);
  EXPECT_EQ(run("CREATE TABLE later (a)"), Rows{});
  EXPECT_EQ(statement.rowCount, 0);
}

TEST_F(StatementTest, DescriptionsComeFromDeclarationsOrFirstValues) {
  Failure failure;
  ASSERT_TRUE(prepareStatement(*connection, "db1", statement, "SELECT id, name, 1 + 1, 'x' AS label FROM T1",
                               &failure));
  ASSERT_EQ(statement.columns.size(), 4u);
  // id is INTEGER PRIMARY KEY, the row id, so it is non-nullable without a NOT NULL.
  EXPECT_EQ(statement.columns[0].nullable, 0); // the row id
  EXPECT_EQ(statement.columns[1].nullable, 0);
  EXPECT_EQ(statement.columns[1].table, "T1");
  EXPECT_EQ(statement.columns[1].updatable, 1);
  // Before any row exists, an undeclared expression reads as VARCHAR with nullable 2; after a run
  // that yields a row, its type is taken from the first value.
  EXPECT_EQ(statement.columns[2].type.sqlType, sqltype::kVarChar); // no row yet
  EXPECT_EQ(statement.columns[2].updatable, 0);
  EXPECT_EQ(statement.columns[2].nullable, 2);
  EXPECT_EQ(statement.columns[3].name, "label");

  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO T1 (name) VALUES ('a')", nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_TRUE(executeStatement(statement, &failure));
  EXPECT_EQ(statement.columns[2].type.sqlType, sqltype::kInteger);
}

} // namespace
} // namespace kelserver
