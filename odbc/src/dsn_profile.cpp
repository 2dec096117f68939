/*
 * Looks up one key of a DSN section in odbc.ini through the installer library's profile reader,
 * with an empty string for a missing key.
 */
#include "dsn_profile.h"

#include "odbc_headers.h"

#include <odbcinst.h>

#include <cstring>

namespace kelodbc {

std::string readDsnValue(const std::string &dsn, const std::string &key) {
  char buffer[1024] = {0};
  int length = SQLGetPrivateProfileString(dsn.c_str(), key.c_str(), "", buffer,
                                          static_cast<int>(sizeof buffer), "odbc.ini");
  // A zero or negative length means the key was absent or the read failed, so both give an empty
  // string.
  if (length <= 0)
    return std::string();
  // strnlen stops at the first zero byte and never past the 1024-byte buffer.
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

} // namespace kelodbc
