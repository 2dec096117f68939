// plain_name.cpp - identifier check and case folding.
#include "plain_name.h"

namespace kelserver {

namespace {
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

bool isPlainName(std::string_view name) {
  if (name.empty() || name.size() > kMaxPlainName || !isLetter(name[0]))
    return false;
  for (char c : name)
    if (!isLetter(c) && !isDigit(c))
      return false;
  return true;
}

std::string foldCase(std::string_view name) {
  std::string folded(name);
  for (char &c : folded)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char &c : result)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return result;
}

} // namespace kelserver
