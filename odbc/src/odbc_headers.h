// The ODBC headers of the platform: unixODBC's on Linux, MinGW-w64's on
// Windows, where they need the Windows types first.
#ifndef KELODBC_ODBC_HEADERS_H
#define KELODBC_ODBC_HEADERS_H

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#endif
