// file_version.h - the ordering of file versions.
#ifndef KELSETUP_FILE_VERSION_H
#define KELSETUP_FILE_VERSION_H

#include "version_functions.h"

#include <windows.h>

namespace kelsetup {

// The fixed file information in the root block "\\" of the version
// information held at `info`, found through `query` (VerQueryValueA, linked
// or looked up at run time). Null when there is no root block or it is too
// short for the record. Points into `info`.
const VS_FIXEDFILEINFO *fixedFileInfo(const void *info, VerQueryValueFn query);

// '<', '=' or '>': the file version of a against that of b.
// dwFileVersionMS is the more significant half; each half compares as an
// unsigned 32-bit number, so a half with its top bit set is the larger one.
char compareFileVersions(const VS_FIXEDFILEINFO &a, const VS_FIXEDFILEINFO &b);

} // namespace kelsetup

#endif
