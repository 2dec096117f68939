// file_version.cpp - the ordering of file versions.
#include "file_version.h"

namespace kelsetup {

const VS_FIXEDFILEINFO *fixedFileInfo(const void *info, VerQueryValueFn query) {
  void *value = nullptr;
  UINT length = 0;
  // The root block's path is a single backslash. A reported length shorter than the record gives
  // null, so the record is never read past the block's end.
  if (!query(info, "\\", &value, &length) || !value || length < sizeof(VS_FIXEDFILEINFO))
    return nullptr;
  return static_cast<const VS_FIXEDFILEINFO *>(value);
}

char compareFileVersions(const VS_FIXEDFILEINFO &a, const VS_FIXEDFILEINFO &b) {
  // A major.minor pair of 3.5 against 3.10 packs as 0x00030005 against 0x0003000A, so 3.5 is
  // lower. The low half decides only a tie.
  if (a.dwFileVersionMS != b.dwFileVersionMS)
    return a.dwFileVersionMS < b.dwFileVersionMS ? '<' : '>';
  if (a.dwFileVersionLS != b.dwFileVersionLS)
    return a.dwFileVersionLS < b.dwFileVersionLS ? '<' : '>';
  return '=';
}

} // namespace kelsetup
