// The dialect: what each command text becomes for SQLite.
#include "dialect.h"

#include <gtest/gtest.h>

namespace kelserver {
namespace {

// One translation case: the command text as the client sends it, and the exact SQLite text that
// translate must produce for it.
struct Case {
  const char *text;
  const char *sql; // expected SQLite text
};

// EQ, NE, LT, LE, GT and GE, in any case, become =, <>, <, <=, > and >= only between two operands.
// They stay as written inside string literals, quoted identifiers and comments, and where they are
// column names or an alias after a column.
TEST(Dialect, TranslatesComparisonWordsOnlyBetweenOperands) {
  const Case cases[] = {
      {"SELECT * FROM t WHERE a EQ 'x'", "SELECT * FROM t WHERE a = 'x'"},
      {"SELECT * FROM t WHERE a ne 1 AND b LT 2 OR c LE ? OR d GT (1) OR e GE -1",
       "SELECT * FROM t WHERE a <> 1 AND b < 2 OR c <= ? OR d > (1) OR e >= -1"},
      {"SELECT * FROM t WHERE \"a b\" EQ NULL", "SELECT * FROM t WHERE \"a b\" = NULL"},
      {"SELECT 'a EQ b' FROM t", "SELECT 'a EQ b' FROM t"},
      {"SELECT eq, ne FROM t WHERE eq = 1", "SELECT eq, ne FROM t WHERE eq = 1"},
      {"SELECT a eq FROM t", "SELECT a eq FROM t"},
      {"SELECT a -- x EQ y\n FROM t", "SELECT a -- x EQ y\n FROM t"},
      {"SELECT \"EQ\" FROM t /* a EQ b */", "SELECT \"EQ\" FROM t /* a EQ b */"},
  };
  for (const Case &c : cases) {
    Translation out;
    Failure failure;
    // Every case translates against database db1, and since none names a catalog, readsCatalog
    // must stay false.
    ASSERT_TRUE(translate(c.text, "db1", &out, &failure)) << c.text;
    EXPECT_EQ(out.sql, c.sql);
    EXPECT_FALSE(out.readsCatalog);
  }
}

// A FORMAT COL n NAME 'text' clause is matched in either case and taken out of the text, and its
// name is recorded under column n. A doubled quote inside the name reads back as a single quote.
TEST(Dialect, FormatClausesNameColumnsAndLeaveTheText) {
  Translation out;
  Failure failure;
  ASSERT_TRUE(translate("SELECT a, b FROM t FORMAT COL 1 NAME 'First' format col 2 name 'It''s' "
                        "ORDER BY 1",
                        "db1", &out, &failure));
  // The removed clauses are dropped but the blanks around them stay, so several spaces are left
  // before ORDER BY.
  EXPECT_EQ(out.sql, "SELECT a, b FROM t     ORDER BY 1");
  EXPECT_EQ(out.columnNames, (std::map<int, std::string>{{1, "First"}, {2, "It's"}}));

  // Not a whole clause: left to SQLite.
  ASSERT_TRUE(translate("SELECT format FROM t", "db1", &out, &failure));
  // out is reused from the call above, so the empty columnNames also shows that a new translation
  // clears the names left by the previous one.
  EXPECT_EQ(out.sql, "SELECT format FROM t");
  EXPECT_TRUE(out.columnNames.empty());
}

TEST(Dialect, CatalogsOfTheConnectedDatabaseBecomeSubqueries) {
  Translation out;
  Failure failure;
  // A catalog qualified by the connected database is matched without regard to case (DB1 against
  // db1) and becomes a parenthesised subquery aliased "$TAB". The TABLE column is quoted because
  // TABLE is a SQLite keyword.
  ASSERT_TRUE(translate("SELECT 'DB1', TABLE FROM DB1.$TAB ", "db1", &out, &failure));
  EXPECT_TRUE(out.readsCatalog);
  EXPECT_EQ(out.sql.rfind("SELECT 'DB1', \"TABLE\" FROM (SELECT ", 0), 0u) << out.sql;
  EXPECT_NE(out.sql.find(") AS \"$TAB\" "), std::string::npos) << out.sql;

  // TABLE stays a keyword where no catalog is read.
  ASSERT_TRUE(translate("CREATE TABLE x (a)", "db1", &out, &failure));
  // Without a catalog read, TABLE passes through unquoted.
  EXPECT_EQ(out.sql, "CREATE TABLE x (a)");
  // $NAME without a qualifier is SQLite's named parameter.
  ASSERT_TRUE(translate("SELECT $TAB", "db1", &out, &failure));
  // An unqualified $TAB is left as it is, so SQLite binds it as a named parameter.
  EXPECT_EQ(out.sql, "SELECT $TAB");
}

// Both refusals carry SQLSTATE S0002, and the message names either the other database or the
// unknown catalog exactly as written.
TEST(Dialect, RefusesUnknownCatalogsAndOtherDatabases) {
  const struct {
    const char *text;
    const char *message;
  } cases[] = {
      {"SELECT * FROM db2.$TAB", "Catalog of another database: db2"},
      {"SELECT * FROM db1.$NOPE", "No such catalog: $NOPE"},
  };
  for (const auto &c : cases) {
    Translation out;
    Failure failure;
    EXPECT_FALSE(translate(c.text, "db1", &out, &failure)) << c.text;
    EXPECT_EQ(failure.sqlState, "S0002");
    EXPECT_EQ(failure.message, c.message);
  }
}

} // namespace
} // namespace kelserver
