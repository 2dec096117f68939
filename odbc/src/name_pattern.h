// Catalog function arguments: search patterns ('%' any run, '_' any one
// character, '\' escaping the next) matched as kelserver compares names,
// without regard to ASCII case.
#ifndef KELODBC_NAME_PATTERN_H
#define KELODBC_NAME_PATTERN_H

#include <string>
#include <string_view>

namespace kelodbc {

bool matchesPattern(std::string_view name, std::string_view pattern);

// True when pattern holds an unescaped '%' or '_'.
bool hasWildcard(std::string_view pattern);

// pattern with its escapes removed: the name it stands for.
std::string unescapePattern(std::string_view pattern);

// Equality without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b);

} // namespace kelodbc

#endif
