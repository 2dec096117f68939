// delimited_reader_test.cpp - CSV and TSV read back as kelsql writes them.
#include "delimited_reader.h"
#include "output_format.h"

#include <gtest/gtest.h>
#include <keldbc.h>
#include <sstream>

namespace kelsql {
namespace {

using Fields = std::vector<Cell>;

// Every record of text, or the reason it is malformed as the last "record".
std::vector<Fields> readAll(const std::string &text, bool tabSeparated, std::string *why,
                            std::vector<long> *lines = nullptr) {
  // Stops at the first result that is not a record, leaving why as readRecord set it. The cap of
  // 100 ends a reader that keeps returning records.
  std::istringstream in(text);
  DelimitedReader reader;
  reader.in = &in;
  reader.tabSeparated = tabSeparated;
  std::vector<Fields> records;
  Fields fields;
  for (int i = 0; i < 100; ++i) {
    const RecordResult result = readRecord(&reader, &fields, why);
    if (result != RecordResult::Record)
      return records;
    records.push_back(fields);
    // recordLine is the line a record starts on, kept only when the caller asks for it.
    if (lines != nullptr)
      lines->push_back(reader.recordLine);
  }
  return records;
}

// An unquoted empty field reads as null and a quoted empty one as empty text. Quoted fields keep
// commas, doubled quotes and line ends, and CRLF ends a record as LF does.
TEST(DelimitedReader, CsvFields) {
  const struct {
    const char *text;
    std::vector<Fields> records;
    const char *why;
  } cases[] = {
      {"a,b\n1,2\n", {{Cell("a"), Cell("b")}, {Cell("1"), Cell("2")}}, ""},
      {"1,,\"\"\n", {{Cell("1"), Cell(), Cell("")}}, ""},
      {"\"x, \"\"y\"\"\",z\r\n", {{Cell("x, \"y\""), Cell("z")}}, ""},
      {"\"two\nlines\",3\n", {{Cell("two\nlines"), Cell("3")}}, ""},
      {"a,\n", {{Cell("a"), Cell()}}, ""},
      {"\"open\n", {}, "a quote opened on line 1 never closes"},
      {"\"a\"b,c\n", {}, "text after a closing quote"},
  };
  for (const auto &c : cases) {
    std::string why;
    EXPECT_EQ(readAll(c.text, false, &why), c.records) << c.text;
    // Malformed input yields no records, only the reason, which names the line where the open
    // quote began.
    EXPECT_EQ(why, c.why) << c.text;
  }
}

TEST(DelimitedReader, TsvFields) {
  std::string why;
  // In TSV, \N is null and an empty field is empty text. The escapes \\, \t, \n and \r decode to a
  // backslash, tab, line end and carriage return.
  EXPECT_EQ(readAll("a\t\\N\t\n\\\\x\\ty\\nz\\r\t1\n", true, &why),
            (std::vector<Fields>{{Cell("a"), Cell(), Cell("")}, {Cell("\\x\ty\nz\r"), Cell("1")}}));
}

TEST(DelimitedReader, ReadsBackWhatTheFormatsWriteAndTellsWhereRecordsStart) {
  ResultTable table;
  table.columns = {{"id", KELDBC_SQL_INTEGER}, {"text", KELDBC_SQL_VARCHAR}};
  table.rows = {{Cell("1"), Cell("plain")},
                {Cell("2"), Cell("a, \"quoted\"\nsecond line\tand tab\\")},
                {Cell("3"), Cell()},
                {Cell("4"), Cell("")},
                {Cell(" 5"), Cell("blank at the start")}};
  for (bool tabSeparated : {false, true}) {
    std::string why;
    std::vector<long> lines;
    const std::vector<Fields> records =
        readAll(tabSeparated ? tsvTable(table) : csvTable(table), tabSeparated, &why, &lines);
    // The header line comes back as a first record, hence one more than the rows and the r + 1
    // below.
    ASSERT_EQ(records.size(), table.rows.size() + 1) << tabSeparated << why;
    for (std::size_t r = 0; r < table.rows.size(); ++r)
      EXPECT_EQ(records[r + 1], table.rows[r]) << tabSeparated << " row " << r;
    EXPECT_EQ(lines, tabSeparated ? (std::vector<long>{1, 2, 3, 4, 5, 6})
                                  : (std::vector<long>{1, 2, 3, 5, 6, 7}))
        << "a CSV field with a line end takes two lines";
  }
}

} // namespace
} // namespace kelsql
