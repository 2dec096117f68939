// core_update.cpp - whether the installed ODBC core components are replaced.
#include "core_update.h"

#include "file_version.h"

namespace kelsetup {

namespace {

constexpr DWORD kVersionInfoCapacity = 1024;

// The fixed file information of the file at `path`, read through `buffer`.
bool readFileVersion(const char *path, void *buffer, VS_FIXEDFILEINFO &version) {
  void *value = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoA(path, 0, kVersionInfoCapacity, buffer) ||
      !VerQueryValueA(buffer, "\\", &value, &length) || !value ||
      length < sizeof(VS_FIXEDFILEINFO))
    return false;
  version = *static_cast<const VS_FIXEDFILEINFO *>(value);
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
