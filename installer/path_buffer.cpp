// path_buffer.cpp - the run's two path buffers and the naming of files in them.
#include "path_buffer.h"

#include <cstring>

namespace kelsetup {

namespace {

// Whether a name of nameLength characters and its NUL fit behind the
// buffer's directory.
bool fits(const PathBuffer &buffer, std::size_t nameLength) {
  // Testing dirLength first keeps the subtraction positive. With dirLength 250 and a capacity of
  // 260, a 9-character name fits with its NUL, but a 10-character name does not.
  return buffer.dirLength < kPathCapacity &&
         nameLength < static_cast<std::size_t>(kPathCapacity - buffer.dirLength);
}

} // namespace

void keepProgramDirectory(PathBuffer &buffer, DWORD copiedLength) {
  const bool complete = copiedLength > 0 && copiedLength < static_cast<DWORD>(kPathCapacity);
  // Terminates the text even when the copy filled the whole buffer.
  buffer.text[complete ? copiedLength : kPathCapacity - 1] = '\0';
  // A failed read leaves nothing to keep, so the text is emptied before it is searched.
  if (copiedLength == 0)
    buffer.text[0] = '\0';
  char *lastBackslash = std::strrchr(buffer.text, '\\');
  if (lastBackslash)
    lastBackslash[1] = '\0';
  else
    buffer.text[0] = '\0';
  // With "C:\dist\setup.exe" (17 characters), the text becomes "C:\dist\" and dirLength becomes 8.
  buffer.dirLength = complete ? static_cast<int>(std::strlen(buffer.text)) : kPathCapacity;
}

void normaliseDirectory(PathBuffer &buffer) {
  const void *end = std::memchr(buffer.text, '\0', kPathCapacity);
  if (!end) {
    buffer.text[kPathCapacity - 1] = '\0';
    buffer.dirLength = kPathCapacity;
    return;
  }
  std::size_t length = static_cast<std::size_t>(static_cast<const char *>(end) - buffer.text);
  // An empty directory stays empty, so names are written at offset 0.
  if (length > 0 && buffer.text[length - 1] != '\\') {
    // The backslash and a new NUL both need room: a length of 258 fits in 260, but 259 does not.
    if (length + 2 > static_cast<std::size_t>(kPathCapacity)) {
      buffer.dirLength = kPathCapacity;
      return;
    }
    buffer.text[length] = '\\';
    buffer.text[length + 1] = '\0';
    ++length;
  }
  buffer.dirLength = static_cast<int>(length);
}

bool nameFile(SetupPaths &paths, const char *name) {
  const std::size_t length = std::strlen(name);
  // Both buffers are checked before either is written, so a failure changes neither.
  if (!fits(paths.source, length) || !fits(paths.target, length))
    return false;
  std::memcpy(paths.source.text + paths.source.dirLength, name, length + 1);
  std::memcpy(paths.target.text + paths.target.dirLength, name, length + 1);
  // "odbc32.dll" becomes "odbc32.dl_" in source. A name must not be empty, or this would write
  // before the name.
  paths.source.text[paths.source.dirLength + static_cast<int>(length) - 1] = '_';
  return true;
}

} // namespace kelsetup
