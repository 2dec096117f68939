// What the driver reads in and does to SQL text: parameter markers,
// NULL parameters written into the text, ODBC escape clauses. Literals,
// quoted names and comments are skipped as SQLite reads them.
#ifndef KELODBC_SQL_TEXT_H
#define KELODBC_SQL_TEXT_H

#include <string>
#include <string_view>
#include <vector>

namespace kelodbc {

// Offsets of the parameter markers: every '?' outside literals, quoted
// names and comments that is not SQLite's numbered "?NNN".
std::vector<size_t> findMarkers(std::string_view sql);

// sql with the markers at the offsets in markers whose entry of isNull is
// true replaced by the keyword NULL. kelserver has no NULL parameter; a
// NULL literal in the marker's place means the same to SQLite.
std::string substituteNulls(std::string_view sql, const std::vector<size_t> &markers,
                            const std::vector<bool> &isNull);

// sql with the ODBC escape clauses turned into SQLite's SQL: {d '...'},
// {t '...'} and {ts '...'} give their literal, {fn f(...)} the call,
// {oj ...} the join, {escape 'c'} ESCAPE 'c'. Other braces are left as
// they are, for the server to judge.
std::string translateEscapes(std::string_view sql);

} // namespace kelodbc

#endif
