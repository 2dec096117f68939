// The run's path buffers: the program's directory, directory normalisation
// and the naming of a file in both buffers, up to the 260-character limit.
#include "path_buffer.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using kelsetup::kPathCapacity;
using kelsetup::PathBuffer;
using kelsetup::SetupPaths;
using kelsetup::test::directory;

// A directory path of exactly `length` characters, ending in a backslash
// when `backslash` says so.
std::string directoryOfLength(std::size_t length, bool backslash) {
  // "C:\" is three characters, so length - 3 'd's make the text exactly length long, and length
  // must be at least 3. Replacing the last character keeps the length. For example, (6, true)
  // gives "C:\dd\".
  std::string text = "C:\\" + std::string(length - 3, 'd');
  if (backslash)
    text.back() = '\\';
  return text;
}

// The text is cut right after the last backslash and dirLength becomes the kept length. For
// "Z:\dist\setup.exe" that is "Z:\dist\" and 8. A path with no backslash keeps nothing and
// dirLength is 0.
TEST(KeepProgramDirectory, KeepsEverythingUpToTheLastBackslash) {
  struct Case {
    std::string path;
    std::string directory;
  };
  const Case cases[] = {
      {"Z:\\dist\\setup.exe", "Z:\\dist\\"},
      {"C:\\a\\b\\setup.exe", "C:\\a\\b\\"},
      {"setup.exe", ""},
  };
  for (const Case &c : cases) {
    PathBuffer buffer;
    // The terminator is copied too, while the length handed over next counts only the characters.
    std::memcpy(buffer.text, c.path.c_str(), c.path.size() + 1);
    kelsetup::keepProgramDirectory(buffer, static_cast<DWORD>(c.path.size()));
    EXPECT_STREQ(buffer.text, c.directory.c_str()) << c.path;
    EXPECT_EQ(buffer.dirLength, static_cast<int>(c.directory.size())) << c.path;
  }
}

// A length of kPathCapacity (a full, possibly cut path) or of 0 sets dirLength to kPathCapacity.
// As the NameFile tests show, no name can then be written behind the directory. A cut path still
// ends at its last backslash, and an unread one is emptied.
TEST(KeepProgramDirectory, PathCutShortOrUnreadLeavesNoRoomForNames) {
  PathBuffer cut;
  // Filling every byte leaves no terminator after "C:\long\", so the result depends on the length
  // passed and not on a terminator in the text.
  std::memset(cut.text, 'p', sizeof cut.text);
  std::memcpy(cut.text, "C:\\long\\", 8);
  kelsetup::keepProgramDirectory(cut, kPathCapacity);
  EXPECT_STREQ(cut.text, "C:\\long\\");
  EXPECT_EQ(cut.dirLength, kPathCapacity);

  PathBuffer unread;
  std::memcpy(unread.text, "C:\\x\\", 6);
  kelsetup::keepProgramDirectory(unread, 0);
  EXPECT_STREQ(unread.text, "");
  EXPECT_EQ(unread.dirLength, kPathCapacity);
}

// A missing trailing backslash is added and an existing one is not doubled. Empty text stays empty
// with dirLength 0, so names stand alone.
TEST(NormaliseDirectory, EndsTheDirectoryWithOneBackslash) {
  struct Case {
    std::string text;
    std::string normalised;
    int dirLength;
  };
  // 258 characters plus the added backslash make 259, and the terminator brings it to 260. This is
  // the longest directory that still gets its backslash.
  const std::string longest = directoryOfLength(258, false);
  const Case cases[] = {
      {"C:\\windows\\system32", "C:\\windows\\system32\\", 20},
      {"C:\\windows\\system32\\", "C:\\windows\\system32\\", 20},
      {"", "", 0},
      {"C:\\", "C:\\", 3},
      {longest, longest + "\\", 259},
      {directoryOfLength(259, true), directoryOfLength(259, true), 259},
      // No room for the backslash: kept, and no name fits behind it.
      {directoryOfLength(259, false), directoryOfLength(259, false), kPathCapacity},
  };
  // The last case has 259 characters and no backslash. Adding one would need 261 bytes with the
  // terminator, so the text is kept as it is and dirLength is set to kPathCapacity.
  for (const Case &c : cases) {
    PathBuffer buffer;
    std::memcpy(buffer.text, c.text.c_str(), c.text.size() + 1);
    kelsetup::normaliseDirectory(buffer);
    EXPECT_EQ(std::string(buffer.text), c.normalised) << c.text.size() << " characters";
    EXPECT_EQ(buffer.dirLength, c.dirLength) << c.text.size() << " characters";
  }
}

// With no terminator anywhere in the buffer, the text is cut to kPathCapacity - 1 characters so a
// terminator fits, and no name may follow.
TEST(NormaliseDirectory, UnterminatedTextIsCutAndTakesNoName) {
  PathBuffer buffer;
  std::memset(buffer.text, 'd', sizeof buffer.text);
  kelsetup::normaliseDirectory(buffer);
  EXPECT_EQ(std::strlen(buffer.text), static_cast<std::size_t>(kPathCapacity - 1));
  EXPECT_EQ(buffer.dirLength, kPathCapacity);
}

// Each name is written at dirLength in both buffers. The source copy gets its last character
// replaced by '_', so "odbcad32.exe" becomes "odbcad32.ex_", while the target keeps the name.
TEST(NameFile, NamesTheCarriedCopyAndTheInstalledFile) {
  SetupPaths paths{directory("Z:\\dist\\"), directory("C:\\windows\\system32\\")};
  ASSERT_TRUE(kelsetup::nameFile(paths, "odbcad32.exe"));
  EXPECT_STREQ(paths.source.text, "Z:\\dist\\odbcad32.ex_");
  EXPECT_STREQ(paths.target.text, "C:\\windows\\system32\\odbcad32.exe");
  // A shorter name replaces the longer one whole.
  ASSERT_TRUE(kelsetup::nameFile(paths, "ds16gt.dll"));
  EXPECT_STREQ(paths.source.text, "Z:\\dist\\ds16gt.dl_");
  EXPECT_STREQ(paths.target.text, "C:\\windows\\system32\\ds16gt.dll");
}

// directory("") sets dirLength to 0, so each buffer holds only the name.
TEST(NameFile, EmptyDirectoriesGiveBareNames) {
  SetupPaths paths{directory(""), directory("")};
  ASSERT_TRUE(kelsetup::nameFile(paths, "keldbc.dll"));
  EXPECT_STREQ(paths.source.text, "keldbc.dl_");
  EXPECT_STREQ(paths.target.text, "keldbc.dll");
}

// With a capacity of 260, the fitting directory is 260 - 1 - 10 = 249 characters: 249 + 10 +
// terminator = 260. The too-long one is 250 characters, which leaves no byte for the terminator.
// If either buffer is too long, both are refused.
TEST(NameFile, RefusesANameThatDoesNotFitEitherBuffer) {
  const std::string name = "odbc32.dll"; // 10 characters
  const std::string fitting = directoryOfLength(kPathCapacity - 1 - name.size(), true);
  const std::string tooLong = directoryOfLength(kPathCapacity - name.size(), true);
  struct Case {
    std::string source, target;
    bool fits;
  };
  const Case cases[] = {
      {fitting, fitting, true},
      {tooLong, "C:\\x\\", false},
      {"C:\\x\\", tooLong, false},
  };
  for (const Case &c : cases) {
    SetupPaths paths{directory(c.source), directory(c.target)};
    // A byte copy taken before the call. After a refusal it shows that not even the buffer that
    // had room was written.
    const SetupPaths before = paths;
    EXPECT_EQ(kelsetup::nameFile(paths, name.c_str()), c.fits)
        << c.source.size() << "/" << c.target.size();
    if (c.fits) {
      EXPECT_EQ(std::string(paths.source.text), c.source + "odbc32.dl_");
      EXPECT_EQ(std::string(paths.target.text), c.target + name);
    } else {
      EXPECT_EQ(std::memcmp(&paths, &before, sizeof paths), 0) << "a refused name changed a buffer";
    }
  }
}

// Only the target's dirLength is set to kPathCapacity, and that alone refuses the name. The source
// stays "C:\x\", so no buffer is written before both are checked.
TEST(NameFile, NoNameFitsWhereTheDirectoryLeftNoRoom) {
  SetupPaths paths{directory("C:\\x\\"), directory("C:\\y\\")};
  paths.target.dirLength = kPathCapacity;
  EXPECT_FALSE(kelsetup::nameFile(paths, "a"));
  EXPECT_STREQ(paths.source.text, "C:\\x\\");
}

} // namespace
