// Whether installed files can all be replaced: a file that another handle
// keeps open, a directory in its place or a name that does not fit stops
// the whole set; files not yet there do not.
#include "replace_check.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace {

using kelsetup::test::directory;
using kelsetup::test::TempDirectory;

// Three names in a fixed order. Each case varies only the state of the third.
constexpr const char *kNames[] = {"first.dll", "second.dll", "third.dll"};

// What stands at the third name's place in the target directory during a case.
enum class Last { Missing, Closed, OpenWithoutSharing, OpenForReadingShared, Directory };

// Returns true only when every byte was written and the close succeeded. The file is closed even
// after a short write.
bool writeFile(const std::string &path, const std::string &text) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

// Reads in 256-byte chunks until fread returns 0. A file that does not open reads as an empty
// string.
std::string readFile(const std::string &path) {
  std::string text;
  if (FILE *file = std::fopen(path.c_str(), "rb")) {
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      text.append(buffer, n);
    std::fclose(file);
  }
  return text;
}

// Each file written holds its own name as its content. The loop at the end can therefore show that
// the check left every existing file as it was, whether or not it reported them replaceable.
TEST(CanReplaceAll, EveryExistingFileMustOpenForWritingWithoutSharing) {
  struct Case {
    const char *label;
    bool othersInstalled;
    Last last;
    bool replaceable;
  };
  const Case cases[] = {
      {"none installed yet", false, Last::Missing, true},
      {"all installed and closed", true, Last::Closed, true},
      {"the last one open without sharing", true, Last::OpenWithoutSharing, false},
      {"the last one open for reading, shared", true, Last::OpenForReadingShared, false},
      {"the last one open, the others not there", false, Last::OpenWithoutSharing, false},
      {"a directory in place of the last one", true, Last::Directory, false},
  };
  for (const Case &c : cases) {
    const TempDirectory source, target;
    ASSERT_FALSE(target.path().empty());
    for (const char *name : kNames) {
      const bool last = std::string(name) == kNames[2];
      // The first two files are written only when othersInstalled is set. The third is written
      // unless the case wants it missing or wants a directory in its place.
      if ((!last && c.othersInstalled) || (last && c.last != Last::Missing &&
                                           c.last != Last::Directory)) {
        ASSERT_TRUE(writeFile(target.file(name), name)) << c.label;
      }
    }
    const std::string lastPath = target.file(kNames[2]);
    HANDLE held = INVALID_HANDLE_VALUE;
    // Share mode 0 keeps every other open of the file from succeeding while this handle is held.
    if (c.last == Last::OpenWithoutSharing)
      held = CreateFileA(lastPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // This handle allows every kind of sharing, yet the expected result is still false. The
    // check's own open asks for no sharing, so it fails while any other handle is open.
    if (c.last == Last::OpenForReadingShared)
      held = CreateFileA(lastPath.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (c.last == Last::OpenWithoutSharing || c.last == Last::OpenForReadingShared) {
      ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.label;
    }
    if (c.last == Last::Directory) {
      ASSERT_TRUE(CreateDirectoryA(lastPath.c_str(), nullptr)) << c.label;
    }

    // The source directory is a new empty one. Only the target's files decide the result here.
    kelsetup::SetupPaths paths{directory(source.path()), directory(target.path())};
    EXPECT_EQ(kelsetup::canReplaceAll(paths, kNames, std::size(kNames)), c.replaceable)
        << c.label;

    // The handle is closed and the directory removed before the TempDirectory destructors run.
    // Those delete only plain files, and RemoveDirectoryA fails on a directory that is not empty.
    if (held != INVALID_HANDLE_VALUE)
      CloseHandle(held);
    if (c.last == Last::Directory)
      RemoveDirectoryA(lastPath.c_str());
    for (const char *name : kNames) {
      const DWORD attributes = GetFileAttributesA(target.file(name).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES) {
        EXPECT_EQ(readFile(target.file(name)), name) << c.label << ": " << name << " changed";
      }
    }
  }
}

TEST(CanReplaceAll, ANameThatDoesNotFitCannotBeReplaced) {
  const TempDirectory source;
  // "C:\" + 250 characters + "\" is 254 characters. Adding "first.dll" makes 263, more than fits,
  // so the first name is already refused and the directory never has to exist.
  const std::string longDirectory = "C:\\" + std::string(250, 'd') + "\\";
  kelsetup::SetupPaths paths{directory(source.path()), directory(longDirectory)};
  EXPECT_FALSE(kelsetup::canReplaceAll(paths, kNames, std::size(kNames)));
}

} // namespace
