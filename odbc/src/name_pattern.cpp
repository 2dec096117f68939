/*
 * Implements the catalog pattern helpers: wildcard matching, wildcard detection, unescaping and
 * case-insensitive equality. Each one compares characters through sameChar, so only ASCII letters
 * fold case and other bytes must match exactly. An escape is a backslash before any character, and
 * a lone trailing backslash stands for itself.
 */
#include "name_pattern.h"

#include <cctype>

namespace kelodbc {

namespace {

// The cast to unsigned char keeps bytes of 0x80 and above valid arguments to tolower.
bool sameChar(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

} // namespace

// Example: name "abc" against "a%c". 'a' matches, '%' records starP 1 and starN 1, 'c' fails on
// 'b', the backtrack retries from n 2, 'c' matches, and the pattern is used up, so the result is
// true.
bool matchesPattern(std::string_view name, std::string_view pattern) {
  // Iterative matching with one backtrack point for the latest '%': linear
  // in practice and never recursive.
  size_t n = 0, p = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '%') {
      starP = p++;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      bool escaped = pattern[p] == '\\' && p + 1 < pattern.size();
      char want = escaped ? pattern[p + 1] : pattern[p];
      if ((!escaped && want == '_') || sameChar(want, name[n])) {
        p += escaped ? 2 : 1;
        ++n;
        continue;
      }
    }
    // On a mismatch the latest '%' absorbs one more name character. Without a '%' seen so far the
    // match fails.
    if (starP == std::string_view::npos)
      return false;
    p = starP + 1;
    n = ++starN;
  }
  // Once the name is used up, only trailing '%' may remain in the pattern.
  while (p < pattern.size() && pattern[p] == '%')
    ++p;
  return p == pattern.size();
}

bool hasWildcard(std::string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    // The character after a backslash is skipped, so "\%" is not a wildcard.
    if (pattern[i] == '\\') {
      ++i;
      continue;
    }
    if (pattern[i] == '%' || pattern[i] == '_')
      return true;
  }
  return false;
}

std::string unescapePattern(std::string_view pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size())
      ++i;
    out += pattern[i];
  }
  return out;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!sameChar(a[i], b[i]))
      return false;
  return true;
}

} // namespace kelodbc
