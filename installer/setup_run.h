// setup_run.h - the installation run of setup.
#ifndef KELSETUP_SETUP_RUN_H
#define KELSETUP_SETUP_RUN_H

#include "path_buffer.h"

namespace kelsetup {

enum ExitCode : int {
  kExitDone = 0,
  kExitInstallerFailed = 1,
  kExitCopyFailed = 2,
};

// Copies the carried copy of `name` from the source directory over the file
// of that name in the target directory and prints the name on a line.
// False, after printing "Cannot copy files", when the copy fails or the name
// does not fit behind either directory.
bool copyComponent(SetupPaths &paths, const char *name);

// The whole run: introduction and pause, core components replaced when the
// installed ones are older (all of them, or none when any is in use),
// driver registered, driver files copied, final pause. Returns the exit
// code; an early end does not pause.
int runSetup();

} // namespace kelsetup

#endif
