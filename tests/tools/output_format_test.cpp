// output_format_test.cpp - the three formats, byte for byte.
#include "output_format.h"

#include <clocale>
#include <gtest/gtest.h>
#include <keldbc.h>

namespace kelsql {
namespace {

// Widths are counted in the locale's characters, as kelsql's own main sets
// them up: UTF-8.
const bool kUtf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;

// id INTEGER, name VARCHAR, price DECIMAL: a NULL, an empty text, and texts
// that need quoting or escaping.
ResultTable sample() {
  // Cell() is NULL and Cell("") is an empty text; the two must print differently. The fourth row's
  // name holds a comma, quotes, a newline, a tab and a trailing backslash.
  ResultTable table;
  table.columns = {{"id", KELDBC_SQL_INTEGER},
                   {"name", KELDBC_SQL_VARCHAR},
                   {"price", KELDBC_SQL_DECIMAL}};
  table.rows = {
      {Cell("1"), Cell("tea"), Cell("4.50")},
      {Cell("22"), Cell(), Cell("12.00")},
      {Cell("333"), Cell(""), Cell()},
      {Cell("4"), Cell("a,b \"c\"\nd\te\\"), Cell("0.10")},
  };
  return table;
}

TEST(OutputFormat, AlignedTablePadsRightAlignsNumbersAndMarksNull) {
  // A column's width is the widest of its header and cells, and each separator run is that width
  // plus 2. The numeric columns id and price are right-aligned. In the aligned format a newline is
  // shown as \n and a tab as \t, while a backslash stays as is, so the last name has width 14 and
  // "name" is padded to 14. "(null)" (6) makes price 6 wide, giving 8 dashes.
  EXPECT_EQ(alignedTable(sample(), "(null)"),
            " id  | name           | price\n"
            "-----+----------------+--------\n"
            "   1 | tea            |   4.50\n"
            "  22 | (null)         |  12.00\n"
            " 333 |                | (null)\n"
            "   4 | a,b \"c\"\\nd\\te\\ |   0.10\n"
            "(4 rows)\n");
}

TEST(OutputFormat, AlignedTableEdgeShapes) {
  ResultTable empty;
  empty.columns = {{"only", KELDBC_SQL_VARCHAR}};
  // With no rows, the header and separator are still printed: "only" has width 4, so the separator
  // is 6 dashes. The count reads "(0 rows)", and "(1 row)" is singular below.
  EXPECT_EQ(alignedTable(empty, "(null)"), " only\n------\n(0 rows)\n");

  ResultTable one;
  one.columns = {{"n", KELDBC_SQL_INTEGER}, {"word", KELDBC_SQL_VARCHAR}};
  // "héllo" is 6 bytes but 5 columns wide, so the word column is 5 wide and its separator is 7
  // dashes, the same as n's 12345.
  one.rows = {{Cell("12345"), Cell("h\xC3\xA9llo")}};
  EXPECT_EQ(alignedTable(one, "NULL"),
            " n     | word\n"
            "-------+-------\n"
            " 12345 | h\xC3\xA9llo\n"
            "(1 row)\n")
      << "a two-byte character takes one column";
}

TEST(OutputFormat, CsvQuotesWhatWouldBeAmbiguous) {
  // NULL is written as nothing and an empty text as "", so the two stay distinct. A field
  // containing a comma, quote or newline is quoted, with each inner quote doubled. Tab and
  // backslash are left as they are.
  EXPECT_EQ(csvTable(sample()), "id,name,price\n"
                                "1,tea,4.50\n"
                                "22,,12.00\n"
                                "333,\"\",\n"
                                "4,\"a,b \"\"c\"\"\nd\te\\\",0.10\n");
  ResultTable blanks;
  blanks.columns = {{"a b", KELDBC_SQL_VARCHAR}, {"c", KELDBC_SQL_VARCHAR}};
  blanks.rows = {{Cell(" lead"), Cell("trail ")}, {Cell("in side"), Cell("x\ry")}};
  // Leading or trailing blanks and a carriage return force quoting, but an inner space does not,
  // which is why "in side" and the header "a b" stay bare.
  EXPECT_EQ(csvTable(blanks), "a b,c\n\" lead\",\"trail \"\nin side,\"x\ry\"\n");
}

TEST(OutputFormat, TsvEscapesSeparatorsAndWritesNullAsBackslashN) {
  // In TSV, NULL is \N and an empty text is empty. Newline, tab and backslash are escaped as \n,
  // \t and \\, and quotes pass through unchanged.
  EXPECT_EQ(tsvTable(sample()), "id\tname\tprice\n"
                                "1\ttea\t4.50\n"
                                "22\t\\N\t12.00\n"
                                "333\t\t\\N\n"
                                "4\ta,b \"c\"\\nd\\te\\\\\t0.10\n");
}

TEST(OutputFormat, FormatTableFollowsTheChoice) {
  // The null text "x" only matters in the aligned format; CSV and TSV write NULL their own way.
  EXPECT_EQ(formatTable(sample(), OutputFormat::Csv, "x"), csvTable(sample()));
  EXPECT_EQ(formatTable(sample(), OutputFormat::Tsv, "x"), tsvTable(sample()));
  EXPECT_EQ(formatTable(sample(), OutputFormat::Aligned, "x"), alignedTable(sample(), "x"));
}

TEST(OutputFormat, ChangeSummary) {
  const struct {
    const char *sql;
    long count;
    const char *text;
  } cases[] = {
      {"INSERT INTO t VALUES (1)", 1, "1 row changed\n"},
      {"update t set a = 1", 0, "0 rows changed\n"},
      {"DELETE FROM t", 12, "12 rows changed\n"},
      {"WITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x", 3, "3 rows changed\n"},
      {"CREATE TABLE t (a)", 0, "OK\n"},
      {"DROP TABLE t", 0, "OK\n"},
      {"UPDATEX", 0, "OK\n"},
      {"PRAGMA something", 2, "2 rows changed\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(changeSummary(c.sql, c.count), c.text) << c.sql;
}

TEST(OutputFormat, DisplayWidthCountsTerminalColumns) {
  // Widths depend on the C.UTF-8 locale set at kUtf8, so the test stops if that locale is missing.
  ASSERT_TRUE(kUtf8);
  const struct {
    const char *text;
    std::size_t width;
  } cases[] = {
      {"plain", 5},
      {"h\xC3\xA9llo", 5},                  // é, one column
      {"e\xCC\x81", 1},                      // e and a combining accent
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4},           // two CJK ideographs, two columns each
      {"\xF0\x9F\x98\x80!", 3},              // an emoji, then "!"
      {"\xFF\xFEok", 4},                      // bytes that are no UTF-8: one column each
      {"", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(displayWidth(c.text), c.width) << c.text;
}

TEST(OutputFormat, WideCharactersKeepTheTableAligned) {
  ResultTable table;
  table.columns = {{"city", KELDBC_SQL_VARCHAR}, {"n", KELDBC_SQL_INTEGER}};
  table.rows = {{Cell("\xE6\x9D\xB1\xE4\xBA\xAC"), Cell("1")},   // 東京
                {Cell("Z\xC3\xBCrich"), Cell("22")},            // Zürich
                {Cell("\xF0\x9F\x8C\x8A"), Cell("3")}};          // an emoji
  // The two CJK characters are 4 columns, Zürich is 6 and the emoji is 2, so the city column is 6
  // wide: 東京 gets 2 spaces of padding and the emoji 4. The n column is 2 wide because of "22",
  // giving 4 dashes.
  EXPECT_EQ(alignedTable(table, ""), " city   | n\n"
                                     "--------+----\n"
                                     " \xE6\x9D\xB1\xE4\xBA\xAC   |  1\n"
                                     " Z\xC3\xBCrich | 22\n"
                                     " \xF0\x9F\x8C\x8A     |  3\n"
                                     "(3 rows)\n");
}

TEST(OutputFormat, ExpandedRecordsAndFlaggedValues) {
  ResultTable table = sample();
  table.rows.resize(2);
  // Marks row 0, column 1 as flagged. A flagged value gets an ellipsis appended, which counts as
  // one column: "tea…" is 4 wide, the same as the "name" header.
  table.flagged = {{0, 1}};
  // Expanded output heads each record "-[ RECORD n ]" and pads names to the longest one ("price",
  // 5). Unlike the aligned format, it prints no row count when there are rows.
  EXPECT_EQ(expandedTable(table, "(null)"), "-[ RECORD 1 ]\n"
                                            "id    | 1\n"
                                            "name  | tea\xE2\x80\xA6\n"
                                            "price | 4.50\n"
                                            "-[ RECORD 2 ]\n"
                                            "id    | 22\n"
                                            "name  | (null)\n"
                                            "price | 12.00\n");
  EXPECT_EQ(alignedTable(table, "-"), " id | name | price\n"
                                      "----+------+-------\n"
                                      "  1 | tea\xE2\x80\xA6 |  4.50\n"
                                      " 22 | -    | 12.00\n"
                                      "(2 rows)\n");
  table.rows.clear();
  table.flagged.clear();
  // With no rows, expanded output is only the count line.
  EXPECT_EQ(expandedTable(table, "(null)"), "(0 rows)\n");
  // Passing false drops the header line, so the first 11 characters are the first data row.
  EXPECT_EQ(csvTable(sample(), false).substr(0, 11), "1,tea,4.50\n") << "no header line";
}

} // namespace
} // namespace kelsql
