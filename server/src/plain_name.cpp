// plain_name.cpp - identifier check and case folding.
#include "plain_name.h"

namespace kelserver {

namespace {
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// text with its ASCII letters from first to last in the other case, which
// differs from theirs in one bit.
std::string withOtherCase(std::string_view text, char first, char last) {
  std::string out(text);
  for (char &c : out)
    if (c >= first && c <= last)
      c = static_cast<char>(c ^ 0x20);
  return out;
}
} // namespace

bool isPlainName(std::string_view name) {
  if (name.empty() || name.size() > kMaxPlainName || !isLetter(name[0]))
    return false;
  for (char c : name)
    if (!isLetter(c) && !isDigit(c))
      return false;
  return true;
}

std::string foldCase(std::string_view name) { return withOtherCase(name, 'A', 'Z'); }

std::string upperCase(std::string_view text) { return withOtherCase(text, 'a', 'z'); }

} // namespace kelserver
