// Connection strings: "KEY=value;KEY={value with ; and =};..." as
// SQLDriverConnect receives them.
#ifndef KELODBC_CONNECTION_STRING_H
#define KELODBC_CONNECTION_STRING_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelodbc {

// Key (upper case) and value pairs in the order written.
using Attributes = std::vector<std::pair<std::string, std::string>>;

// Splits text into attributes. Keys are trimmed and upper-cased; values are
// taken as written, except that a value starting with '{' runs to the
// matching '}' (a doubled "}}" inside stands for one '}') and loses its
// braces. Empty segments are skipped. Returns false with a reason in error
// for a key without '=' or an unterminated brace; out then holds the
// attributes before the fault.
bool parseConnectionString(std::string_view text, Attributes &out, std::string &error);

// The value of the first attribute named key (upper case), or null.
const std::string *findAttribute(const Attributes &attributes, std::string_view key);

// value as a connection-string value: braced when it holds a character
// that would otherwise end or split it.
std::string quoteAttributeValue(const std::string &value);

// Upper-cases ASCII letters.
std::string upperAscii(std::string_view text);

} // namespace kelodbc

#endif
