// test_files.cpp - files and directories for the installer's in-process tests.
#include "test_files.h"

#include <windows.h>

#include <cstring>

namespace kelsetup::test {

namespace {

// When the call fails (0) or fills the buffer (MAX_PATH), the text is empty. find_last_of then
// gives npos, and npos + 1 wraps to 0, so the result is "".
std::string programDirectory() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text(path, length < MAX_PATH ? length : 0);
  return text.substr(0, text.find_last_of('\\') + 1);
}

} // namespace

// The text is copied with its terminator and dirLength points just past it, so names go right
// behind the directory. The text must be shorter than the buffer.
PathBuffer directory(const std::string &text) {
  PathBuffer buffer;
  std::memcpy(buffer.text, text.c_str(), text.size() + 1);
  buffer.dirLength = static_cast<int>(text.size());
  return buffer;
}

std::string standIn(const std::string &name) {
  return programDirectory() + "stand_ins\\" + name;
}

// The process id and a counter shared by all instances make each name new within the run. After
// 100 failed creations, path_ stays empty.
TempDirectory::TempDirectory() {
  static unsigned counter = 0;
  char base[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, base);
  if (length == 0 || length >= MAX_PATH)
    return;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = std::string(base) + "kelsetup-" +
                                  std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(++counter);
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = candidate + "\\";
      return;
    }
  }
}

// Only plain files directly inside are deleted. A subdirectory, or a file still open, makes the
// final RemoveDirectoryA fail and leaves the directory behind.
TempDirectory::~TempDirectory() {
  if (path_.empty())
    return;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path_ + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileA((path_ + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path_.c_str());
}

bool placeStandIn(const std::string &standInName, const TempDirectory &directory,
                  const std::string &name) {
  return CopyFileA(standIn(standInName).c_str(), directory.file(name).c_str(), FALSE) != 0;
}

} // namespace kelsetup::test
