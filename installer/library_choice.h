// library_choice.h - loading the newer copy of the ODBC installer library.
#ifndef KELSETUP_LIBRARY_CHOICE_H
#define KELSETUP_LIBRARY_CHOICE_H

#include "version_functions.h"

#include <windows.h>

namespace kelsetup {

// The system functions that a choice between two copies calls to read
// their versions; a test replaces one to make it fail.
struct ChoiceFunctions {
  HMODULE (*loadVersion)(GetFileVersionInfoSizeFn *, GetFileVersionInfoFn *,
                         VerQueryValueFn *) = loadVersionFunctions;
  DWORD(WINAPI *moduleFileName)(HMODULE, LPSTR, DWORD) = GetModuleFileNameA;
  HLOCAL(WINAPI *allocate)(UINT, SIZE_T) = LocalAlloc;
  LPVOID(WINAPI *lock)(HLOCAL) = LocalLock;
};

// Loads the library `bareName` twice: by bare name in the standard search
// order (the search-order copy) and from `systemPath`, its full path in the
// system directory (null: no such copy). Keeps one reference to the copy
// with the higher file version and releases the other. The search-order
// copy wins on equal versions and whenever a version cannot be read (no
// version.dll, no full path of the search-order copy, no version
// information, no root block, no memory). When only one load succeeds, or
// both give the same module, that module is returned without looking at
// versions. Null when neither copy loads.
HMODULE chooseLibraryCopy(const char *bareName, const char *systemPath,
                          const ChoiceFunctions &functions = ChoiceFunctions{});

// The chosen copy of odbccp32.dll: chooseLibraryCopy with the bare name and
// the path in the system directory. Null when no copy loads.
HMODULE loadInstallerLibrary();

} // namespace kelsetup

#endif
