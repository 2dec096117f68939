// installer_functions.h - the ODBC installer functions that setup calls.
//
// setup is not linked against odbccp32.dll: these definitions load the
// library on first use and look the function up by name at every call, so
// the run calls them as if it were linked.
#ifndef KELSETUP_INSTALLER_FUNCTIONS_H
#define KELSETUP_INSTALLER_FUNCTIONS_H

#include "library_choice.h"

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

// Shows `text` in a message box with the caption "ODBC Installer Error" and
// an information icon; returns once the user has closed it.
void showInstallerError(const char *text);

// The installer library once loaded, how it is loaded and how the user is
// told that it or one of its functions is missing. setup's two installer
// functions share one for the whole process; a test makes its own.
struct InstallerBinding {
  HMODULE library = nullptr;
  HMODULE (*load)() = loadInstallerLibrary;
  void (*tell)(const char *text) = showInstallerError;
};

// The address of the installer function `name` in binding.library, which
// is loaded on first use and kept loaded. Null, after telling the user,
// when the library does not load (binding.library stays null, so the next
// call tries again) or when the loaded library lacks the function (it
// stays loaded). Every call looks the name up anew.
FARPROC resolveInstallerFunction(InstallerBinding &binding, const char *name);

// resolveInstallerFunction on the binding of setup's installer functions.
FARPROC resolveInstallerFunction(const char *name);

} // namespace kelsetup

#endif
