// Reading a DSN's settings from odbc.ini through the ODBC installer
// library (odbcinst on Linux, odbccp32 on Windows).
#ifndef KELODBC_DSN_PROFILE_H
#define KELODBC_DSN_PROFILE_H

#include "connection_settings.h"

namespace kelodbc {

// The value of key in the section of dsn, "" when absent.
std::string readDsnValue(const std::string &dsn, const std::string &key);

} // namespace kelodbc

#endif
