// library_choice.cpp - loading the newer copy of the ODBC installer library.
#include "library_choice.h"

#include "file_version.h"
#include "version_functions.h"

namespace kelsetup {

namespace {

constexpr char kInstallerLibraryName[] = "odbccp32.dll";
constexpr DWORD kSystemDirectoryCapacity = 261;
// The search-order copy's full path is read with room for twice the usual
// length.
constexpr DWORD kSearchCopyPathCapacity = 522;

// version.dll, loaded for one choice only.
struct VersionLibrary {
  // These three are called only after the constructor has found handle non-null.
  GetFileVersionInfoSizeFn size = nullptr;
  GetFileVersionInfoFn info = nullptr;
  VerQueryValueFn query = nullptr;
  HMODULE handle = nullptr;

  // loadVersion fills the three function pointers and returns the module, or null when version.dll
  // cannot be had.
  explicit VersionLibrary(const ChoiceFunctions &functions) {
    handle = functions.loadVersion(&size, &info, &query);
  }
  VersionLibrary(const VersionLibrary &) = delete;
  VersionLibrary &operator=(const VersionLibrary &) = delete;
  // Frees version.dll when systemCopyIsNewer returns by any path, so the three pointers are dead
  // once this object is gone.
  ~VersionLibrary() {
    if (handle)
      FreeLibrary(handle);
  }
};

// One copy's version information, in a fixed local block of its own size.
struct VersionBlock {
  HLOCAL memory = nullptr;
  void *address = nullptr;

  // memory stays null when the allocation fails, and address stays null unless the lock succeeds,
  // so a null address marks any failure.
  VersionBlock(const ChoiceFunctions &functions, DWORD size)
      : memory(functions.allocate(LMEM_FIXED, size)) {
    if (memory)
      address = functions.lock(memory);
  }
  VersionBlock(const VersionBlock &) = delete;
  VersionBlock &operator=(const VersionBlock &) = delete;
  // The block is unlocked before it is freed, and each step runs only if its earlier step
  // succeeded.
  ~VersionBlock() {
    if (address)
      LocalUnlock(memory);
    if (memory)
      LocalFree(memory);
  }
};

// True only when both versions can be read and the system-directory copy's
// is the higher one.
bool systemCopyIsNewer(HMODULE searchCopy, const char *systemPath,
                       const ChoiceFunctions &functions) {
  const VersionLibrary version(functions);
  if (!version.handle)
    return false;

  char searchPath[kSearchCopyPathCapacity];
  // GetModuleFileNameA returns the full capacity when it cuts a path short, so such a partial path
  // is rejected rather than queried.
  const DWORD pathLength =
      functions.moduleFileName(searchCopy, searchPath, kSearchCopyPathCapacity);
  if (pathLength == 0 || pathLength >= kSearchCopyPathCapacity)
    return false;

  // The size call needs somewhere to write this handle value, but nothing here reads it.
  DWORD ignored = 0;
  const DWORD systemSize = version.size(systemPath, &ignored);
  const DWORD searchSize = version.size(searchPath, &ignored);
  // A size of zero means the file cannot be read or has no version information; either way the
  // search-order copy stays.
  if (systemSize == 0 || searchSize == 0)
    return false;

  const VersionBlock systemBlock(functions, systemSize);
  const VersionBlock searchBlock(functions, searchSize);
  if (!systemBlock.address || !searchBlock.address)
    return false;
  if (!version.info(systemPath, 0, systemSize, systemBlock.address) ||
      !version.info(searchPath, 0, searchSize, searchBlock.address))
    return false;

  const VS_FIXEDFILEINFO *systemVersion = fixedFileInfo(systemBlock.address, version.query);
  const VS_FIXEDFILEINFO *searchVersion = fixedFileInfo(searchBlock.address, version.query);
  if (!systemVersion || !searchVersion)
    return false;
  // Search copy against system copy: only '<' (search lower) makes the system copy win, so equal
  // versions keep the search-order copy.
  return compareFileVersions(*searchVersion, *systemVersion) == '<';
}

} // namespace

HMODULE chooseLibraryCopy(const char *bareName, const char *systemPath,
                          const ChoiceFunctions &functions) {
  // Loading a module that is already loaded returns its existing handle and adds a reference, so
  // both names may give one handle holding two references.
  HMODULE searchCopy = LoadLibraryA(bareName);
  HMODULE systemCopy = systemPath ? LoadLibraryA(systemPath) : nullptr;
  // Only the system copy loaded gives the system copy; neither loaded gives null.
  if (!searchCopy || !systemCopy)
    return searchCopy ? searchCopy : systemCopy;
  if (searchCopy == systemCopy) {
    // One of the two references is dropped, leaving the single reference the caller keeps.
    FreeLibrary(systemCopy);
    return searchCopy;
  }
  if (systemCopyIsNewer(searchCopy, systemPath, functions)) {
    FreeLibrary(searchCopy);
    return systemCopy;
  }
  FreeLibrary(systemCopy);
  return searchCopy;
}

HMODULE loadInstallerLibrary() {
  char systemDirectory[kSystemDirectoryCapacity];
  const UINT length = GetSystemDirectoryA(systemDirectory, kSystemDirectoryCapacity);
  // Without a usable system directory, only the search-order copy can be loaded.
  if (length == 0 || length >= kSystemDirectoryCapacity)
    return chooseLibraryCopy(kInstallerLibraryName, nullptr);
  // Holds the longest accepted directory (260 characters), a backslash, the name and its NUL.
  char systemPath[kSystemDirectoryCapacity + sizeof kInstallerLibraryName];
  wsprintfA(systemPath, "%s\\%s", systemDirectory, kInstallerLibraryName);
  return chooseLibraryCopy(kInstallerLibraryName, systemPath);
}

} // namespace kelsetup
