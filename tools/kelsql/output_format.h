// output_format.h - result sets and change counts as text, in the three
// output formats.
#ifndef KELSQL_OUTPUT_FORMAT_H
#define KELSQL_OUTPUT_FORMAT_H

#include "options.h"
#include "result_table.h"

#include <string>
#include <string_view>

namespace kelsql {

// A table for people: the column names, a rule, one line per row with the
// columns padded to a common width (numbers to the right; widths as
// displayWidth counts them), NULL written as nullText, a flagged value
// followed by an ellipsis, control characters escaped (\n, \t, \r, \xHH) so each row stays
// on one line, and a closing "(N rows)" line.
std::string alignedTable(const ResultTable &table, std::string_view nullText);

// One block per row for tables too wide for the screen: a "-[ RECORD n ]"
// line, then "name | value" for each column, names padded to one width;
// NULL, control characters and flagged values as in alignedTable. No rows
// give "(0 rows)".
std::string expandedTable(const ResultTable &table, std::string_view nullText);

// The columns text takes on a terminal in the current locale (LC_CTYPE):
// wide characters count two, combining ones none; bytes that are no
// character of the locale one each.
std::size_t displayWidth(std::string_view text);

// The columns an aligned table takes: the display width of its rule line,
// the second.
std::size_t alignedWidth(std::string_view table);

// CSV for programs: a header line (unless header is false), then one line per row; a field is quoted
// when it holds a comma, a quote, a line break, when it is empty (so "" is
// the empty text) or when it is blank at either end. NULL is a bare empty
// field.
std::string csvTable(const ResultTable &table, bool header = true);

// Tab-separated values: a header line (unless header is false), then one line per row; NULL is \N and
// a backslash, tab, line feed or carriage return in a value is escaped as
// \\, \t, \n or \r.
std::string tsvTable(const ResultTable &table, bool header = true);

// The table in the format asked for; header false leaves the column names
// out of CSV and TSV.
std::string formatTable(const ResultTable &table, OutputFormat format, std::string_view nullText,
                        bool header = true);

// What a statement without a result set did, with its line end: "N rows
// changed" ("1 row changed") after a change or when sql starts with a word
// that changes rows (INSERT, UPDATE, DELETE, REPLACE, WITH); "OK" for the
// others, such as CREATE TABLE, whose count of 0 says nothing.
std::string changeSummary(std::string_view sql, long count);

} // namespace kelsql

#endif
