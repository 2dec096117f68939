// file_version.cpp - the ordering of file versions.
#include "file_version.h"

namespace kelsetup {

char compareFileVersions(const VS_FIXEDFILEINFO &a, const VS_FIXEDFILEINFO &b) {
  if (a.dwFileVersionMS != b.dwFileVersionMS)
    return a.dwFileVersionMS < b.dwFileVersionMS ? '<' : '>';
  if (a.dwFileVersionLS != b.dwFileVersionLS)
    return a.dwFileVersionLS < b.dwFileVersionLS ? '<' : '>';
  return '=';
}

} // namespace kelsetup
