// completion.cpp - fixed word lists, and a look at the word before.
#include "completion.h"

#include <algorithm>
#include <cctype>

namespace kelsql {

namespace {

const char *const kKeywords[] = {
    "ALTER",   "AND",      "AS",       "ASC",      "BEGIN",    "BETWEEN", "BY",
    "CASE",    "COMMIT",   "COUNT",    "CREATE",   "DEFAULT",  "DELETE",  "DESC",
    "DISTINCT", "DROP",    "ELSE",     "END",      "EXISTS",   "EXPLAIN", "FOREIGN",
    "FROM",    "GROUP",    "HAVING",   "IN",       "INDEX",    "INNER",   "INSERT",
    "INTEGER", "INTO",     "IS",       "JOIN",     "KEY",      "LEFT",    "LIKE",
    "LIMIT",   "NOT",      "NULL",     "OFFSET",   "ON",       "OR",      "ORDER",
    "PRIMARY", "REFERENCES", "REPLACE", "ROLLBACK", "SELECT",  "SET",     "TABLE",
    "TEXT",    "THEN",     "TRANSACTION", "TRIGGER", "UNION",  "UNIQUE",  "UPDATE",
    "VALUES",  "VARCHAR",  "VIEW",     "WHEN",     "WHERE",    "WITH",
};

// Words after which a table's name comes.
const char *const kBeforeTable[] = {"FROM", "JOIN", "INTO", "UPDATE", "TABLE",
                                    "\\D",  "\\D+", "\\COPY"};

// Folds ASCII letters only; the cast to unsigned char is needed because std::toupper takes values
// representable as unsigned char, and a plain char may be negative.
std::string upper(std::string_view text) {
  std::string result(text);
  for (char &c : result)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

bool startsWithFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && upper(text.substr(0, prefix.size())) == upper(prefix);
}

// The word before byte start of line, upper case; "" when there is none.
std::string previousWord(std::string_view line, std::size_t start) {
  // Clamps start to the line, skips back over blanks, then takes the run of non-blanks before
  // them: for "select * from " with start 14, end backs to 13, begin to 9, giving "FROM".
  std::size_t end = std::min(start, line.size());
  while (end > 0 && std::isspace(static_cast<unsigned char>(line[end - 1])))
    --end;
  std::size_t begin = end;
  while (begin > 0 && !std::isspace(static_cast<unsigned char>(line[begin - 1])))
    --begin;
  return upper(line.substr(begin, end - begin));
}

// Keeps the candidates whose start matches word ignoring case, in their own spelling; an empty
// word matches every candidate.
void addMatching(std::vector<std::string> *out, const std::vector<std::string> &words,
                 std::string_view word) {
  for (const std::string &candidate : words)
    if (startsWithFolded(candidate, word))
      out->push_back(candidate);
}

} // namespace

const std::vector<std::string> &metaCommandNames() {
  static const std::vector<std::string> names = {
      "\\?",  "\\bind", "\\c",    "\\copy", "\\d",    "\\d+", "\\dt", "\\dv",
      "\\i",  "\\o",    "\\pset", "\\q",    "\\set",  "\\timing", "\\x"};
  return names;
}

// Splits only the text before start into upper-cased words: "\i " gives one word \I (true), and
// "\copy t from " gives \COPY, T, FROM (true), while "\copy t " gives two words (false).
bool fileNameExpected(std::string_view line, std::size_t start) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t end = std::min(start, line.size());
  while (i < end) {
    while (i < end && std::isspace(static_cast<unsigned char>(line[i])))
      ++i;
    const std::size_t from = i;
    while (i < end && !std::isspace(static_cast<unsigned char>(line[i])))
      ++i;
    if (i > from)
      words.push_back(upper(line.substr(from, i - from)));
  }
  if (words.size() == 1)
    return words[0] == "\\I" || words[0] == "\\O";
  return words.size() == 3 && words[0] == "\\COPY" && (words[2] == "FROM" || words[2] == "TO");
}

std::vector<std::string> completions(std::string_view line, std::size_t start,
                                     std::string_view word, const CatalogNames &names) {
  std::vector<std::string> out;
  // The word is the first on the line when nothing but spaces or tabs comes before start.
  const std::size_t firstWord = line.find_first_not_of(" \t");
  const bool isFirst = firstWord == std::string_view::npos || firstWord >= start;
  const std::string before = previousWord(line, start);
  // previousWord upper-cases, so kBeforeTable holds upper-case spellings such as "\\D+" to match
  // what was typed as "\d+".
  const bool tableExpected =
      std::find(std::begin(kBeforeTable), std::end(kBeforeTable), before) != std::end(kBeforeTable);

  // Branch order matters: a leading backslash word gets only meta-commands, a table position gets
  // only table names, and an empty word anywhere else gets nothing.
  if (isFirst && !word.empty() && word.front() == '\\') {
    addMatching(&out, metaCommandNames(), word);
  } else if (tableExpected) {
    addMatching(&out, names.tables, word);
  } else if (!word.empty()) {
    // Only the first character decides the case: "sEl" gives "select", while "Sel" gives "SELECT".
    const bool lower = std::islower(static_cast<unsigned char>(word.front())) != 0;
    for (const char *keyword : kKeywords) {
      if (!startsWithFolded(keyword, word))
        continue;
      std::string text = keyword;
      if (lower)
        for (char &c : text)
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.push_back(text);
    }
    addMatching(&out, names.tables, word);
    addMatching(&out, names.columns, word);
  }
  // Sorting is by byte value, so upper-case words come before lower-case ones; unique then drops
  // names that are both a table and a column.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

} // namespace kelsql
