// version_functions.cpp - the version-information functions, found at run time.
#include "version_functions.h"

#include "procedure_address.h"

namespace kelsetup {

HMODULE loadVersionFunctions(GetFileVersionInfoSizeFn *size, GetFileVersionInfoFn *info,
                             VerQueryValueFn *query) {
  // LoadLibraryA takes a reference on version.dll; each early return after this point must drop it
  // again with FreeLibrary, or a failed lookup would leave the library loaded.
  HMODULE version = LoadLibraryA("version.dll");
  if (!version)
    return nullptr;
  *size = procedureAs<GetFileVersionInfoSizeFn>(GetProcAddress(version, "GetFileVersionInfoSizeA"));
  *info = procedureAs<GetFileVersionInfoFn>(GetProcAddress(version, "GetFileVersionInfoA"));
  *query = procedureAs<VerQueryValueFn>(GetProcAddress(version, "VerQueryValueA"));
  // The three functions are only useful together, so one missing export counts as failure of the
  // whole load.
  if (!*size || !*info || !*query) {
    FreeLibrary(version);
    return nullptr;
  }
  return version;
}

} // namespace kelsetup
