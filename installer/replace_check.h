// replace_check.h - whether installed files can be replaced before any is.
#ifndef KELSETUP_REPLACE_CHECK_H
#define KELSETUP_REPLACE_CHECK_H

#include "path_buffer.h"

#include <cstddef>

namespace kelsetup {

// Whether each of the `count` files `names` in the target directory can be
// overwritten now. An existing file must open for writing with no sharing
// at all, so that one that a process has open or loaded (a DLL in use),
// that is read-only or that access is denied to fails here rather than
// halfway through the copies; it is closed again unchanged. A file that
// does not exist yet can be. False as soon as one cannot, or its name does
// not fit behind either directory. Leaves the last name checked in both
// buffers.
bool canReplaceAll(SetupPaths &paths, const char *const *names, std::size_t count);

} // namespace kelsetup

#endif
