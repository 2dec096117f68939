// core_update.h - whether the installed ODBC core components are replaced.
#ifndef KELSETUP_CORE_UPDATE_H
#define KELSETUP_CORE_UPDATE_H

#include "path_buffer.h"

namespace kelsetup {

// Names `name` in both buffers and compares the file version of the
// installed file with that of its carried copy: true when the installed
// one is lower, or when either version cannot be read (file missing, no
// version information or root block, or the name does not fit in a
// buffer); false when it is equal or higher. Version information longer
// than 1024 bytes is read cut short.
bool needsCoreUpdate(SetupPaths &paths, const char *name);

} // namespace kelsetup

#endif
