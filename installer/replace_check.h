// replace_check.h - whether installed files can be replaced before any is.
#ifndef KELSETUP_REPLACE_CHECK_H
#define KELSETUP_REPLACE_CHECK_H

#include "path_buffer.h"

#include <cstddef>

namespace kelsetup {

// Whether each of the `count` files `names` in the target directory can be
// overwritten now. An existing file must open for writing with no sharing
// at all, which fails while any process has it open or loaded (a DLL in
// use), when it is read-only or a directory, or when access is denied: such
// a file fails here rather than halfway through the copies. It is closed
// again unchanged. A file that does not exist yet can be written. False as
// soon as one cannot, or its name does not fit behind either directory.
// Leaves the last name checked in both buffers.
bool canReplaceAll(SetupPaths &paths, const char *const *names, std::size_t count);

} // namespace kelsetup

#endif
