// core_update.cpp - whether the installed ODBC core components are replaced.
#include "core_update.h"

#include "file_version.h"

namespace kelsetup {

namespace {

constexpr DWORD kVersionInfoCapacity = 1024;

// The fixed file information of the file at `path`, read through `buffer`.
bool readFileVersion(const char *path, void *buffer, VS_FIXEDFILEINFO &version) {
  if (!GetFileVersionInfoA(path, 0, kVersionInfoCapacity, buffer))
    return false;
  const VS_FIXEDFILEINFO *fixed = fixedFileInfo(buffer, VerQueryValueA);
  if (!fixed)
    return false;
  version = *fixed;
  return true;
}

} // namespace

bool needsCoreUpdate(SetupPaths &paths, const char *name) {
  if (!nameFile(paths, name))
    return true;
  alignas(8) BYTE buffer[kVersionInfoCapacity];
  VS_FIXEDFILEINFO carried;
  VS_FIXEDFILEINFO installed;
  if (!readFileVersion(paths.source.text, buffer, carried) ||
      !readFileVersion(paths.target.text, buffer, installed))
    return true;
  return compareFileVersions(installed, carried) == '<';
}

} // namespace kelsetup
