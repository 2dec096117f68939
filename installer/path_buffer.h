// path_buffer.h - the run's two path buffers and the naming of files in them.
#ifndef KELSETUP_PATH_BUFFER_H
#define KELSETUP_PATH_BUFFER_H

#include <windows.h>

namespace kelsetup {

constexpr int kPathCapacity = MAX_PATH;

// A directory, ending in a backslash unless empty, followed by the file
// name written last. dirLength is where a name is written; it is
// kPathCapacity when the directory leaves no room for any name.
struct PathBuffer {
  char text[kPathCapacity] = {};
  int dirLength = 0;
};

// The carried copies' directory (source) and the installer's directory of
// the moment (target).
struct SetupPaths {
  PathBuffer source;
  PathBuffer target;
};

// Turns the program path that GetModuleFileNameA copied into buffer.text
// (`copiedLength` is what it returned) into its directory: everything up to
// and including the last backslash, or empty when there is none. A path
// that was not read or was cut short leaves no room for any name.
void keepProgramDirectory(PathBuffer &buffer, DWORD copiedLength);

// Ends the directory in buffer.text with a backslash unless it is empty or
// already ends in one, and sets dirLength. A text without a terminating NUL
// is cut to fit, and such a text, or one without room for the backslash,
// leaves no room for any name.
void normaliseDirectory(PathBuffer &buffer);

// Writes `name` (not empty) behind the directory in both buffers and turns
// the last character in source into '_': source then names the carried
// copy, target the installed file. False, changing neither buffer, when
// the name does not fit behind either directory.
bool nameFile(SetupPaths &paths, const char *name);

} // namespace kelsetup

#endif
