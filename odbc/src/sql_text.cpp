/*
 * Scans SQL text without parsing it, to find parameter markers, write NULL in place of markers,
 * and translate ODBC brace escapes. Every scan first asks skipOpaque whether a string literal, a
 * quoted name, a dollar-quoted string or a comment starts at the current offset. Such spans are
 * stepped over whole, so a '?', '{' or '}' inside them is never treated as syntax. Text that is
 * never closed runs to the end of the input.
 */
#include "sql_text.h"

#include <cctype>

namespace kelodbc {

namespace {

bool isWordByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  // Bytes of 0x80 and above count as word bytes, so multibyte UTF-8 names are treated as part of a
  // word.
  return std::isalnum(b) || c == '_' || b >= 0x80;
}

// The end of a dollar-quoted string ($$...$$ or $tag$...$tag$, a tag being
// a name that does not start with a digit) that starts at at, or at when
// none does. A '$' within a word ("a$b$", "$1") starts none.
size_t skipDollarQuoted(std::string_view sql, size_t at) {
  if (at > 0 && isWordByte(sql[at - 1]))
    return at;
  size_t close = at + 1;
  while (close < sql.size() && sql[close] != '$' && isWordByte(sql[close]))
    ++close;
  // Example: "$$x$$" has the tag "$$" and ends at offset 5. In "$1$" the tag starts with a digit,
  // and "$1 " has no closing '$', so neither starts a string.
  if (close >= sql.size() || sql[close] != '$' ||
      (close > at + 1 && std::isdigit(static_cast<unsigned char>(sql[at + 1]))))
    return at;
  const std::string_view tag = sql.substr(at, close - at + 1);
  const size_t end = sql.find(tag, close + 1);
  // The matching tag is searched for after the opening one, and an unmatched tag swallows the rest
  // of the text.
  return end == std::string_view::npos ? sql.size() : end + tag.size();
}

// If a literal, quoted name or comment starts at at, the offset after it
// (the end of the text when it is not closed); otherwise at.
size_t skipOpaque(std::string_view sql, size_t at) {
  char c = sql[at];
  auto closeWith = [&](char quote) {
    size_t i = at + 1;
    while (i < sql.size()) {
      if (sql[i] == quote) {
        // A doubled quote inside '', "" or `` is an escaped quote. A bracketed name has no
        // doubling, so it ends at the first ']'.
        if (quote != ']' && i + 1 < sql.size() && sql[i + 1] == quote) {
          i += 2;
          continue;
        }
        return i + 1;
      }
      ++i;
    }
    return sql.size();
  };
  switch (c) {
  case '\'':
  case '"':
  case '`':
    return closeWith(c);
  case '[':
    return closeWith(']');
  case '$':
    return skipDollarQuoted(sql, at);
  case '-':
    if (at + 1 < sql.size() && sql[at + 1] == '-') {
      // A line comment includes its newline. Without a newline it runs to the end of the text.
      size_t end = sql.find('\n', at);
      return end == std::string_view::npos ? sql.size() : end + 1;
    }
    return at;
  case '/':
    if (at + 1 < sql.size() && sql[at + 1] == '*') {
      size_t end = sql.find("*/", at + 2);
      return end == std::string_view::npos ? sql.size() : end + 2;
    }
    return at;
  default:
    return at;
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// The offset of the '}' closing the brace at open, or npos.
size_t closingBrace(std::string_view sql, size_t open) {
  int depth = 0;
  size_t i = open;
  while (i < sql.size()) {
    // Braces inside literals and comments are skipped, so they do not change the depth.
    size_t next = skipOpaque(sql, i);
    if (next != i) {
      i = next;
      continue;
    }
    // The brace at open raises the depth to 1, so the '}' that brings it back to 0 is the matching
    // one.
    if (sql[i] == '{')
      ++depth;
    else if (sql[i] == '}' && --depth == 0)
      return i;
    ++i;
  }
  return std::string_view::npos;
}

} // namespace

std::vector<size_t> findMarkers(std::string_view sql) {
  std::vector<size_t> markers;
  size_t i = 0;
  while (i < sql.size()) {
    size_t next = skipOpaque(sql, i);
    if (next != i) {
      i = next;
      continue;
    }
    // A '?' followed by a digit is a numbered parameter and is not collected.
    if (sql[i] == '?' && !(i + 1 < sql.size() && isDigit(sql[i + 1])))
      markers.push_back(i);
    ++i;
  }
  return markers;
}

// Expects markers in ascending order, as findMarkers returns them. Example: "a=? AND b=?" with
// markers {2, 10} and isNull {false, true} gives "a=? AND b=NULL".
std::string substituteNulls(std::string_view sql, const std::vector<size_t> &markers,
                            const std::vector<bool> &isNull) {
  std::string out;
  out.reserve(sql.size() + 8);
  size_t from = 0;
  for (size_t k = 0; k < markers.size() && k < isNull.size(); ++k) {
    if (!isNull[k])
      continue;
    out.append(sql.substr(from, markers[k] - from));
    out += "NULL";
    from = markers[k] + 1;
  }
  out.append(sql.substr(from));
  return out;
}

std::string translateEscapes(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  size_t i = 0;
  while (i < sql.size()) {
    size_t next = skipOpaque(sql, i);
    if (next != i) {
      out.append(sql.substr(i, next - i));
      i = next;
      continue;
    }
    if (sql[i] != '{') {
      out += sql[i++];
      continue;
    }
    size_t close = closingBrace(sql, i);
    // An unclosed brace leaves the rest of the text untouched.
    if (close == std::string_view::npos) {
      out.append(sql.substr(i));
      break;
    }
    // The keyword is the run of letters after '{', compared in lower case.
    std::string_view inner = trimmed(sql.substr(i + 1, close - i - 1));
    size_t wordEnd = 0;
    while (wordEnd < inner.size() && std::isalpha(static_cast<unsigned char>(inner[wordEnd])))
      ++wordEnd;
    std::string word;
    for (size_t k = 0; k < wordEnd; ++k)
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(inner[k])));
    // The body is translated on its own first, so nested escapes such as {fn ...} inside {oj ...}
    // are also removed.
    std::string body = translateEscapes(trimmed(inner.substr(wordEnd)));
    if (word == "d" || word == "t" || word == "ts" || word == "fn" || word == "oj") {
      // Example: "{fn UCASE(x)}" becomes "UCASE(x)". The d, t, ts, fn and oj forms keep only their
      // body.
      out += body;
    } else if (word == "escape") {
      out += "ESCAPE " + body;
    } else {
      // Not an escape the driver knows: leave it whole.
      out.append(sql.substr(i, close - i + 1));
    }
    i = close + 1;
  }
  return out;
}

} // namespace kelodbc
