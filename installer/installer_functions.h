// installer_functions.h - the ODBC installer functions that setup calls.
//
// setup is not linked against odbccp32.dll: these definitions load the
// library on first use and look the function up by name at every call, so
// the run calls them as if it were linked.
#ifndef KELSETUP_INSTALLER_FUNCTIONS_H
#define KELSETUP_INSTALLER_FUNCTIONS_H

#include <windows.h>

extern "C" {

// The installer's SQLInstallDriverManager with all arguments passed on
// unchanged: TRUE with the core components' directory in `path`. FALSE
// when the library or the function is missing (after a message box).
BOOL WINAPI SQLInstallDriverManager(LPSTR path, WORD pathCapacity, WORD *pathLength);

// The installer's SQLInstallDriverEx with all arguments passed on
// unchanged: TRUE with the driver registered and its directory in
// `pathOut`. FALSE when the library or the function is missing (after a
// message box).
BOOL WINAPI SQLInstallDriverEx(LPCSTR driver, LPCSTR pathIn, LPSTR pathOut, WORD pathOutCapacity,
                               WORD *pathOutLength, WORD request, LPDWORD usageCount);

} // extern "C"

namespace kelsetup {

// The address of the installer function `name` in the installer library,
// loaded on first use and kept loaded. Null, after telling the user in a
// message box, when no copy of the library loads (the next call tries
// again) or when the loaded library lacks the function.
FARPROC resolveInstallerFunction(const char *name);

} // namespace kelsetup

#endif
