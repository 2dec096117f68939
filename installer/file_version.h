// file_version.h - the ordering of file versions.
#ifndef KELSETUP_FILE_VERSION_H
#define KELSETUP_FILE_VERSION_H

#include <windows.h>

namespace kelsetup {

// '<', '=' or '>': the file version of a against that of b.
// dwFileVersionMS is the more significant half; each half compares as an
// unsigned 32-bit number, so a half with its top bit set is the larger one.
char compareFileVersions(const VS_FIXEDFILEINFO &a, const VS_FIXEDFILEINFO &b);

} // namespace kelsetup

#endif
