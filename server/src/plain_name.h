// plain_name.h - the names that may become file names or user ids.
#ifndef KELSERVER_PLAIN_NAME_H
#define KELSERVER_PLAIN_NAME_H

#include <string>
#include <string_view>

namespace kelserver {

constexpr std::size_t kMaxPlainName = 32;

// True for 1 to 32 characters, a letter or '_' first, then letters, digits
// and '_' (ASCII only). Such a name can never leave a directory as a path.
bool isPlainName(std::string_view name);

// The name in lower case: database names are case-insensitive, so DB1 and
// db1 are one file.
std::string foldCase(std::string_view name);

// The text with its ASCII letters in upper case, for comparing declared
// types and catalog names with the words the server knows.
std::string upperCase(std::string_view text);

} // namespace kelserver

#endif
