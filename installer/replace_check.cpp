// replace_check.cpp - whether installed files can be replaced before any is.
#include "replace_check.h"

#include <windows.h>

namespace kelsetup {

namespace {

bool canReplace(const char *path) {
  // OPEN_EXISTING never creates the file, so the check leaves the target directory as it found it.
  const HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  CloseHandle(file);
  return true;
}

} // namespace

bool canReplaceAll(SetupPaths &paths, const char *const *names, std::size_t count) {
  // The loop stops at the first failure, and a count of zero gives true.
  for (std::size_t i = 0; i < count; ++i)
    if (!nameFile(paths, names[i]) || !canReplace(paths.target.text))
      return false;
  return true;
}

} // namespace kelsetup
