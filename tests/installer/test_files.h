// test_files.h - files and directories for the installer's in-process tests.
#ifndef KELSETUP_TEST_FILES_H
#define KELSETUP_TEST_FILES_H

#include "path_buffer.h"

#include <string>

namespace kelsetup::test {

// A path buffer holding the directory `text` (ending in a backslash, or
// empty), with the position for names behind it.
PathBuffer directory(const std::string &text);

// The full path of the stand-in file `name` that the build puts into
// stand_ins\ beside the test program.
std::string standIn(const std::string &name);

// A new empty directory under the temporary directory; it is removed with
// the files in it when this goes out of scope (modules loaded from it must
// be released first).
class TempDirectory {
public:
  TempDirectory();
  TempDirectory(const TempDirectory &) = delete;
  TempDirectory &operator=(const TempDirectory &) = delete;
  ~TempDirectory();

  // The directory's full path, ending in a backslash; empty when it could
  // not be made.
  const std::string &path() const { return path_; }
  // The full path of `name` in the directory.
  std::string file(const std::string &name) const { return path_ + name; }

private:
  std::string path_;
};

// Copies the stand-in `standInName` into `directory` as `name`.
bool placeStandIn(const std::string &standInName, const TempDirectory &directory,
                  const std::string &name);

} // namespace kelsetup::test

#endif
