// The dialect for PostgreSQL: ? placeholders numbered by token, never in
// PostgreSQL's literals and comments; catalog columns quoted.
#include "dialect.h"
#include "postgres_types.h"
#include "postgres_values.h"

#include <gtest/gtest.h>

#include <string>

namespace kelserver {
namespace {

// Checks the PostgreSQL flavor of translate and the value conversions between kelserver and
// PostgreSQL text. postgresRules builds DialectRules whose catalog stub answers only TAB. Its
// catalog-column test knows TABLE_NAME, table_name and TYPE, which is enough to see where
// translation substitutes catalogs and quotes words. postgresCell turns PostgreSQL's text into
// cells according to the column's kind. postgresParameter prepares a bound text for a parameter
// type.
DialectRules postgresRules() {
  DialectRules rules;
  rules.flavor = SqlFlavor::Postgres;
  rules.catalogQuery = [](std::string_view name, std::string_view) {
    return name == "TAB" ? std::string("SELECT 1 AS \"TABLE\"") : std::string();
  };
  rules.isCatalogColumn = [](std::string_view word) {
    return word == "TABLE_NAME" || word == "table_name" || word == "TYPE";
  };
  return rules;
}

TEST(PostgresDialect, PlaceholdersAreNumberedOutsideLiteralsAndComments) {
  struct Case {
    const char *text, *sql;
  };
  // A ? becomes $n, counted by position, except inside strings, E-strings, dollar quotes, nested
  // block comments, line comments and quoted identifiers; ?2 keeps its number, EQ and NE become =
  // and <>, and after an unterminated dollar quote the rest is left as is.
  const Case cases[] = {
      {"SELECT ?, ?", "SELECT $1, $2"},
      {"SELECT '?', ? -- ?\n", "SELECT '?', $1 -- ?\n"},
      {"SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1"},
      {"SELECT E'\\' ?', ?", "SELECT E'\\' ?', $1"},
      {"SELECT e'a\\\\', ?", "SELECT e'a\\\\', $1"},
      {"SELECT $$ ? $$, ?", "SELECT $$ ? $$, $1"},
      {"SELECT $tag$ ?'$$ $tag$, ?", "SELECT $tag$ ?'$$ $tag$, $1"},
      {"SELECT /* a /* nested ? */ still ? */ ?", "SELECT /* a /* nested ? */ still ? */ $1"},
      {"SELECT \"?\" FROM t WHERE a = ?", "SELECT \"?\" FROM t WHERE a = $1"},
      {"SELECT ?::int + ?", "SELECT $1::int + $2"},
      {"SELECT arr[?] FROM t", "SELECT arr[$1] FROM t"},
      {"SELECT ?2, ?1", "SELECT $2, $1"},
      {"SELECT a FROM t WHERE a EQ ? AND b NE ?", "SELECT a FROM t WHERE a = $1 AND b <> $2"},
      {"SELECT $$ unterminated ?", "SELECT $$ unterminated ?"},
  };
  const DialectRules rules = postgresRules();
  for (const Case &c : cases) {
    Translation out;
    Failure failure;
    ASSERT_TRUE(translate(c.text, "db1", rules, &out, &failure)) << c.text;
    EXPECT_EQ(out.sql, c.sql) << c.text;
  }
}

TEST(PostgresDialect, CatalogColumnsAreQuotedWhereACatalogIsRead) {
  const DialectRules rules = postgresRules();
  Translation out;
  Failure failure;
  ASSERT_TRUE(translate("SELECT TABLE, table_name, TYPE(x), DOUBLE TYPE FROM db1.$TAB WHERE "
                        "TABLE_NAME EQ 'TYPE'",
                        "db1", rules, &out, &failure));
  // TABLE and table_name become quoted upper case, TYPE before ( and DOUBLE TYPE stay as written,
  // db1.$TAB becomes the stub's query aliased "$TAB", and the literal 'TYPE' is untouched.
  EXPECT_EQ(out.sql, "SELECT \"TABLE\", \"TABLE_NAME\", TYPE(x), DOUBLE TYPE FROM (SELECT 1 AS "
                     "\"TABLE\") AS \"$TAB\" WHERE \"TABLE_NAME\" = 'TYPE'");
  // With no catalog read in the statement, table_name is left as written.
  ASSERT_TRUE(translate("SELECT table_name FROM t", "db1", rules, &out, &failure));
  EXPECT_EQ(out.sql, "SELECT table_name FROM t");
}

TEST(PostgresValues, TextsBecomeTheCellsTheirColumnsAskFor) {
  struct Case {
    TypeKind kind;
    const char *text;
    CellKind cell;
    std::int64_t integer;
    std::string bytes;
  };
  // Texts a kind cannot hold, such as NaN, BC, infinite or five-digit-year dates, or malformed
  // hex, come back Unfit with their text kept.
  const Case cases[] = {
      {TypeKind::Integer, "-42", CellKind::Integer, -42, ""},
      {TypeKind::BigInt, "9000000000", CellKind::Integer, 9000000000, ""},
      {TypeKind::Numeric, "12.50", CellKind::Number, 0, "12.50"},
      {TypeKind::Numeric, "NaN", CellKind::Unfit, 0, "NaN"},
      {TypeKind::Boolean, "t", CellKind::Integer, 1, ""},
      {TypeKind::Boolean, "f", CellKind::Integer, 0, ""},
      {TypeKind::Date, "2024-02-29", CellKind::Text, 0, "2024-02-29"},
      {TypeKind::Date, "0044-03-15 BC", CellKind::Unfit, 0, "0044-03-15 BC"},
      {TypeKind::Date, "infinity", CellKind::Unfit, 0, "infinity"},
      {TypeKind::Date, "12345-01-01", CellKind::Unfit, 0, "12345-01-01"},
      {TypeKind::Blob, "\\x00ff", CellKind::Blob, 0, std::string("\0\xff", 2)},
      {TypeKind::Blob, "\\x0", CellKind::Unfit, 0, "\\x0"},
      {TypeKind::Blob, "\\xzz", CellKind::Unfit, 0, "\\xzz"},
      {TypeKind::VarChar, "text", CellKind::Text, 0, "text"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ColumnType type{};
    type.kind = c.kind;
    std::string scratch;
    const Cell cell = postgresCell(type, c.text, &scratch);
    EXPECT_EQ(cell.kind, c.cell);
    // Integer cells are compared by value, all others by their bytes.
    if (c.cell == CellKind::Integer)
      EXPECT_EQ(cell.integer, c.integer);
    else
      EXPECT_EQ(std::string(cell.bytes), c.bytes);
  }
}

TEST(PostgresValues, HexadecimalTextsBoundToByteaBecomeItsHexInput) {
  struct Case {
    unsigned type;
    const char *text;
    const char *sent;
  };
  // Even-length hexadecimal texts bound to bytea gain the \x prefix; odd-length, non-hex or
  // already prefixed texts, and texts for other types, are passed unchanged.
  const Case cases[] = {
      {pgtype::kBytea, "00017F80FEFF", "\\x00017F80FEFF"},
      {pgtype::kBytea, "abcd", "\\xabcd"},
      {pgtype::kBytea, "", "\\x"},
      {pgtype::kBytea, "ABC", "ABC"},           // odd length: PostgreSQL's own reading
      {pgtype::kBytea, "\\x00ff", "\\x00ff"}, // already PostgreSQL's form
      {pgtype::kBytea, "zz", "zz"},
      {pgtype::kText, "00FF", "00FF"},
      {pgtype::kInt4, "12", "12"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(postgresParameter(c.type, c.text), c.sent);
  }
}

} // namespace
} // namespace kelserver
