/*
 * Parses and writes the KEY=value;... syntax of connection strings. The parser walks the text one
 * segment at a time, reading a key up to '=' and then either a braced value or plain text up to
 * the next ';'.
 */
#include "connection_string.h"

#include <cctype>

namespace kelodbc {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

} // namespace

std::string upperAscii(std::string_view text) {
  std::string result(text);
  for (char &c : result)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

bool parseConnectionString(std::string_view text, Attributes &out, std::string &error) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(";=", at);
    // A segment with no '=' before its ';' is allowed only when blank, so ";;" and a trailing ';'
    // are skipped.
    if (end == std::string_view::npos || text[end] == ';') {
      std::string_view lone = trim(text.substr(at, end == std::string_view::npos ? text.npos : end - at));
      if (!lone.empty()) {
        error = "Attribute without '=': " + std::string(lone);
        return false;
      }
      at = end == std::string_view::npos ? text.size() : end + 1;
      continue;
    }
    std::string key = upperAscii(trim(text.substr(at, end - at)));
    at = end + 1;
    // Blanks after '=' are skipped, so KEY= {x} is still read as braced.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
      ++at;
    std::string value;
    if (at < text.size() && text[at] == '{') {
      ++at;
      bool closed = false;
      while (at < text.size()) {
        if (text[at] == '}') {
          // Inside braces "}}" is one '}', so {a;}}b} gives a;}b.
          if (at + 1 < text.size() && text[at + 1] == '}') {
            value += '}';
            at += 2;
            continue;
          }
          closed = true;
          ++at;
          break;
        }
        value += text[at++];
      }
      if (!closed) {
        error = "Unterminated '{' in the value of " + key;
        return false;
      }
      size_t next = text.find(';', at);
      // Only blanks may separate the closing brace from the next ';'.
      if (!trim(text.substr(at, next == std::string_view::npos ? text.npos : next - at)).empty()) {
        error = "Text after '}' in the value of " + key;
        return false;
      }
      at = next == std::string_view::npos ? text.size() : next + 1;
    } else {
      size_t next = text.find(';', at);
      // A plain value may hold '=', so PWD=a=b gives a=b; blanks around it are trimmed.
      value = std::string(trim(text.substr(at, next == std::string_view::npos ? text.npos : next - at)));
      at = next == std::string_view::npos ? text.size() : next + 1;
    }
    // An empty key, as in =x, is refused only after its value has been consumed.
    if (key.empty()) {
      error = "Attribute without a name";
      return false;
    }
    out.emplace_back(std::move(key), std::move(value));
  }
  return true;
}

const std::string *findAttribute(const Attributes &attributes, std::string_view key) {
  for (const auto &attribute : attributes)
    if (attribute.first == key)
      return &attribute.second;
  return nullptr;
}

std::string quoteAttributeValue(const std::string &value) {
  // Space and tab are included because the parser would trim them from a plain value; an empty
  // value stays plain and parses back as empty.
  bool plain = value.find_first_of(";={} \t") == std::string::npos;
  if (plain)
    return value;
  std::string quoted = "{";
  for (char c : value) {
    quoted += c;
    if (c == '}')
      quoted += '}';
  }
  quoted += '}';
  return quoted;
}

} // namespace kelodbc
