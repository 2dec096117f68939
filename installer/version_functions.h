// version_functions.h - the version-information functions, found at run time.
#ifndef KELSETUP_VERSION_FUNCTIONS_H
#define KELSETUP_VERSION_FUNCTIONS_H

#include <windows.h>

namespace kelsetup {

using GetFileVersionInfoSizeFn = DWORD(WINAPI *)(LPCSTR, LPDWORD);
using GetFileVersionInfoFn = BOOL(WINAPI *)(LPCSTR, DWORD, DWORD, LPVOID);
using VerQueryValueFn = BOOL(WINAPI *)(LPCVOID, LPCSTR, LPVOID *, PUINT);

// Loads version.dll and stores the addresses of GetFileVersionInfoSizeA,
// GetFileVersionInfoA and VerQueryValueA through the three out-parameters.
// Returns version.dll's handle, which the caller releases with FreeLibrary;
// null when the library or any of the three functions is missing (the
// library is then released again and the out-parameters mean nothing).
HMODULE loadVersionFunctions(GetFileVersionInfoSizeFn *size, GetFileVersionInfoFn *info,
                             VerQueryValueFn *query);

} // namespace kelsetup

#endif
