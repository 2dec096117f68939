// statement_splitter.cpp - a small scanner that knows SQL's quotes and
// comments (SQLite's and PostgreSQL's), nothing of its grammar beyond the
// trigger body.
#include "statement_splitter.h"

#include <cctype>

namespace kelsql {

namespace {

bool isWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the dollar-quote delimiter ("$$" or "$tag$") starting at
// text[at], or 0 when none starts there. A tag is a name: word characters,
// not first a digit, so "$1" (a parameter) and "$name " (a name, as in
// "db.$TAB") open nothing. The caller knows that text[at] does not continue
// a word: "a$b$" is one name.
std::size_t dollarDelimiterLength(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || text[at] != '$' || isDigit(text[at + 1]))
    return 0;
  std::size_t end = at + 1;
  while (end < text.size() && isWordChar(text[end]))
    ++end;
  return end < text.size() && text[end] == '$' ? end + 1 - at : 0;
}

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string upper(std::string_view word) {
  std::string result(word);
  for (char &c : result)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::string trimEnd(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && isBlank(text[end - 1]))
    --end;
  return std::string(text.substr(0, end));
}

// What the scanner knows about the statement it is in.
struct Statement {
  std::size_t start = std::string_view::npos; // first byte of SQL, npos: none yet
  std::vector<std::string> firstWords;        // up to four, upper case
  std::string lastWord;                       // upper case; "" after anything else
  bool sawBegin = false;                      // the word BEGIN has come

  bool isTrigger() const {
    std::size_t i = 0;
    if (i < firstWords.size() && firstWords[i] == "CREATE")
      ++i;
    else
      return false;
    if (i < firstWords.size() && (firstWords[i] == "TEMP" || firstWords[i] == "TEMPORARY"))
      ++i;
    return i < firstWords.size() && firstWords[i] == "TRIGGER";
  }

  // SQLite's trigger body is BEGIN ... END; PostgreSQL's CREATE TRIGGER
  // names a function instead and ends at its first ';'.
  bool inTriggerBody() const { return sawBegin && isTrigger(); }
};

// One pass over text. Each ';' that ends a statement calls onEnd with the
// statement's extent; the result tells where the unfinished part starts.
struct Scan {
  std::size_t restStart = 0;
  std::size_t restSqlStart = std::string_view::npos; // npos: the rest holds no SQL
  bool endsInside = false; // in a quote or a comment when the text ends
};

template <typename OnEnd> Scan scan(std::string_view text, OnEnd onEnd) {
  Scan result;
  Statement statement;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto sqlAt = [&](std::size_t at) {
    if (statement.start == std::string_view::npos)
      statement.start = at;
  };
  while (i < n) {
    const char c = text[i];
    if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      const std::size_t end = text.find('\n', i);
      if (end == std::string_view::npos) {
        result.endsInside = true;
        i = n;
      } else {
        i = end + 1;
      }
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) {
        result.endsInside = true;
        i = n;
      } else {
        i = end + 2;
      }
      continue;
    }
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      sqlAt(i);
      const char close = c == '[' ? ']' : c;
      // A doubled quote inside is read as the end and a new start: same result.
      const std::size_t end = text.find(close, i + 1);
      if (end == std::string_view::npos) {
        result.endsInside = true;
        i = n;
      } else {
        i = end + 1;
      }
      statement.lastWord.clear();
      continue;
    }
    if (const std::size_t delimiter = dollarDelimiterLength(text, i); delimiter > 0) {
      sqlAt(i);
      // Nothing inside counts, not even another tag: only the same
      // delimiter, byte for byte, closes it.
      const std::size_t end = text.find(text.substr(i, delimiter), i + delimiter);
      if (end == std::string_view::npos) {
        result.endsInside = true;
        i = n;
      } else {
        i = end + delimiter;
      }
      statement.lastWord.clear();
      continue;
    }
    if (c == ';') {
      if (statement.inTriggerBody() && statement.lastWord != "END") {
        statement.lastWord.clear();
        ++i;
        continue;
      }
      if (statement.start != std::string_view::npos)
        onEnd(statement.start, i);
      statement = Statement{};
      ++i;
      result.restStart = i;
      continue;
    }
    if (isWordChar(c)) {
      sqlAt(i);
      // '$' continues a name or number, never opens a quote within one.
      std::size_t end = i + 1;
      while (end < n && (isWordChar(text[end]) || text[end] == '$'))
        ++end;
      statement.lastWord = upper(text.substr(i, end - i));
      if (statement.firstWords.size() < 4)
        statement.firstWords.push_back(statement.lastWord);
      if (statement.lastWord == "BEGIN")
        statement.sawBegin = true;
      i = end;
      continue;
    }
    if (!isBlank(c)) {
      sqlAt(i);
      statement.lastWord.clear();
    }
    ++i;
  }
  result.restSqlStart = statement.start;
  return result;
}

} // namespace

SplitText splitStatements(std::string_view text) {
  SplitText split;
  const Scan result = scan(text, [&](std::size_t start, std::size_t end) {
    split.statements.push_back(trimEnd(text.substr(start, end - start)));
    split.starts.push_back(start);
  });
  split.rest = std::string(text.substr(result.restStart));
  split.restIsEmpty = result.restSqlStart == std::string_view::npos && !result.endsInside;
  split.restIsOpen = result.endsInside;
  return split;
}

std::string unfinishedStatement(std::string_view text) {
  const Scan result = scan(text, [](std::size_t, std::size_t) {});
  if (result.restSqlStart == std::string_view::npos)
    return {};
  return trimEnd(text.substr(result.restSqlStart));
}

} // namespace kelsql
