// completion.h - what Tab offers for the word being typed.
#ifndef KELSQL_COMPLETION_H
#define KELSQL_COMPLETION_H

#include <string>
#include <string_view>
#include <vector>

namespace kelsql {

// The names of the connected database, read once per session and again
// after a statement that may change them.
struct CatalogNames {
  bool loaded = false;
  std::vector<std::string> tables; // tables and views
  std::vector<std::string> columns;
};

// The words that may complete word, which starts at byte start of line
// (the whole line typed so far), sorted and without duplicates:
// - the meta-commands, for a first word starting with a backslash;
// - table names after \d, \d+, \copy and after FROM, JOIN, INTO, UPDATE,
//   TABLE;
// - otherwise SQL keywords (in the case of what was typed: lower case for a
//   word typed in lower case), table names and column names.
// An empty word is completed only where a table name is expected.
std::vector<std::string> completions(std::string_view line, std::size_t start,
                                     std::string_view word, const CatalogNames &names);

// True where a file's name is expected: the argument of \i and \o, and
// the file of \copy TABLE from|to FILE.
bool fileNameExpected(std::string_view line, std::size_t start);

// The meta-commands, as \? lists them.
const std::vector<std::string> &metaCommandNames();

} // namespace kelsql

#endif
