// The choice between the search-order copy and the system-directory copy of
// an installer library, with stand-in DLLs whose versions the build chose.
// The search-order copy is found through SetDllDirectoryA; a directory of
// its own plays the system directory.
#include "library_choice.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kelsetup::test::placeStandIn;
using kelsetup::test::TempDirectory;

enum class Kept { Search, System, None };

struct ChoiceCase {
  const char *label;
  const char *searchCopy; // stand-in found in the search order, or null
  const char *systemCopy; // stand-in in the system directory, or null
  Kept kept;
};

// A different module name for each case, so that no case can meet a
// module that an earlier one left loaded.
std::string libraryName() {
  static int counter = 0;
  return "kelchoice" + std::to_string(++counter) + ".dll";
}

TEST(ChooseLibraryCopy, KeepsTheNewerCopyAndReleasesTheOther) {
  const ChoiceCase cases[] = {
      {"only the search-order copy loads", "v1_2_3_3.dll", nullptr, Kept::Search},
      {"only the system copy loads", nullptr, "v1_2_3_3.dll", Kept::System},
      {"neither loads", nullptr, nullptr, Kept::None},
      {"equal versions", "v1_2_3_4.dll", "v1_2_3_4.dll", Kept::Search},
      {"system copy newer", "v1_2_3_3.dll", "v1_2_3_4.dll", Kept::System},
      {"search-order copy newer", "v1_3_0_0.dll", "v1_2_3_4.dll", Kept::Search},
      {"system copy's least half has the top bit", "v1_2_32767_65535.dll", "v1_2_32768_0.dll",
       Kept::System},
      {"search-order copy's least half has the top bit", "v1_2_32768_0.dll",
       "v1_2_32767_65535.dll", Kept::Search},
      {"search-order copy without version information", "no_version.dll", "v1_3_0_0.dll",
       Kept::Search},
      {"system copy without version information", "v1_2_3_3.dll", "no_version.dll",
       Kept::Search},
      {"search-order copy without a root block", "no_root_block.dll", "v1_3_0_0.dll",
       Kept::Search},
      {"system copy without a root block", "v1_2_3_3.dll", "no_root_block.dll", Kept::Search},
  };
  for (const ChoiceCase &c : cases) {
    const TempDirectory searchDirectory, systemDirectory;
    ASSERT_FALSE(searchDirectory.path().empty());
    ASSERT_FALSE(systemDirectory.path().empty());
    const std::string name = libraryName();
    if (c.searchCopy) {
      ASSERT_TRUE(placeStandIn(c.searchCopy, searchDirectory, name)) << c.label;
    }
    if (c.systemCopy) {
      ASSERT_TRUE(placeStandIn(c.systemCopy, systemDirectory, name)) << c.label;
    }
    const std::string searchPath = searchDirectory.file(name);
    const std::string systemPath = systemDirectory.file(name);

    ASSERT_TRUE(SetDllDirectoryA(searchDirectory.path().c_str()));
    HMODULE chosen = kelsetup::chooseLibraryCopy(name.c_str(), systemPath.c_str());
    SetDllDirectoryA(nullptr);

    HMODULE search = GetModuleHandleA(searchPath.c_str());
    HMODULE system = GetModuleHandleA(systemPath.c_str());
    switch (c.kept) {
    case Kept::Search:
      EXPECT_TRUE(chosen && chosen == search) << c.label;
      EXPECT_EQ(system, nullptr) << c.label << ": the system copy stayed loaded";
      break;
    case Kept::System:
      EXPECT_TRUE(chosen && chosen == system) << c.label;
      EXPECT_EQ(search, nullptr) << c.label << ": the search-order copy stayed loaded";
      break;
    case Kept::None:
      EXPECT_EQ(chosen, nullptr) << c.label;
      break;
    }
    if (chosen) {
      // Exactly one reference was handed over.
      FreeLibrary(chosen);
      EXPECT_EQ(GetModuleHandleA(name.c_str()), nullptr) << c.label << ": still loaded";
    }
  }
}

// Stand-ins for the system functions of a choice, each failing as its name
// says; `calls` counts the calls of the one that fails at its second call
// (the first copy's block is had, the second's not).
int calls = 0;

HMODULE noVersionLibrary(kelsetup::GetFileVersionInfoSizeFn *, kelsetup::GetFileVersionInfoFn *,
                         kelsetup::VerQueryValueFn *) {
  return nullptr;
}
DWORD WINAPI noModulePath(HMODULE, LPSTR, DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}
DWORD WINAPI modulePathCutShort(HMODULE module, LPSTR path, DWORD capacity) {
  GetModuleFileNameA(module, path, capacity);
  path[capacity - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return capacity;
}
HLOCAL WINAPI noMemory(UINT, SIZE_T) { return nullptr; }
HLOCAL WINAPI noMemoryTheSecondTime(UINT flags, SIZE_T size) {
  return ++calls == 2 ? nullptr : LocalAlloc(flags, size);
}
LPVOID WINAPI noLock(HLOCAL) { return nullptr; }

// The system-directory copy is the newer one, and is kept whenever both
// versions can be read; when one part of reading them fails, the
// search-order copy is kept and the other released.
TEST(ChooseLibraryCopy, KeepsTheSearchOrderCopyWhenTheVersionsCannotBeRead) {
  struct FailureCase {
    const char *label;
    kelsetup::ChoiceFunctions functions;
    Kept kept;
  };
  kelsetup::ChoiceFunctions noVersion, noPath, cutPath, noBlocks, noSecondBlock, noAddress;
  noVersion.loadVersion = noVersionLibrary;
  noPath.moduleFileName = noModulePath;
  cutPath.moduleFileName = modulePathCutShort;
  noBlocks.allocate = noMemory;
  noSecondBlock.allocate = noMemoryTheSecondTime;
  noAddress.lock = noLock;
  const FailureCase cases[] = {
      {"everything at hand", {}, Kept::System},
      {"no version.dll", noVersion, Kept::Search},
      {"no path of the search-order copy", noPath, Kept::Search},
      {"the search-order copy's path cut short", cutPath, Kept::Search},
      {"no memory for version information", noBlocks, Kept::Search},
      {"no memory for the second copy's version information", noSecondBlock, Kept::Search},
      {"a block without an address", noAddress, Kept::Search},
  };
  for (const FailureCase &c : cases) {
    calls = 0;
    const TempDirectory searchDirectory, systemDirectory;
    const std::string name = libraryName();
    ASSERT_TRUE(placeStandIn("v1_2_3_3.dll", searchDirectory, name)) << c.label;
    ASSERT_TRUE(placeStandIn("v1_3_0_0.dll", systemDirectory, name)) << c.label;
    const std::string searchPath = searchDirectory.file(name);
    const std::string systemPath = systemDirectory.file(name);

    ASSERT_TRUE(SetDllDirectoryA(searchDirectory.path().c_str()));
    HMODULE chosen = kelsetup::chooseLibraryCopy(name.c_str(), systemPath.c_str(), c.functions);
    SetDllDirectoryA(nullptr);

    HMODULE search = GetModuleHandleA(searchPath.c_str());
    HMODULE system = GetModuleHandleA(systemPath.c_str());
    if (c.kept == Kept::Search) {
      EXPECT_TRUE(chosen && chosen == search) << c.label;
      EXPECT_EQ(system, nullptr) << c.label << ": the system copy stayed loaded";
    } else {
      EXPECT_TRUE(chosen && chosen == system) << c.label;
      EXPECT_EQ(search, nullptr) << c.label << ": the search-order copy stayed loaded";
    }
    if (chosen) {
      FreeLibrary(chosen);
      EXPECT_EQ(GetModuleHandleA(name.c_str()), nullptr) << c.label << ": still loaded";
    }
  }
}

TEST(ChooseLibraryCopy, OneModuleFoundBothWaysKeepsOneReference) {
  const TempDirectory systemDirectory;
  const std::string name = libraryName();
  ASSERT_TRUE(placeStandIn("v1_2_3_4.dll", systemDirectory, name));
  const std::string systemPath = systemDirectory.file(name);

  // The system directory is in the search order too, as it is for the
  // real library.
  ASSERT_TRUE(SetDllDirectoryA(systemDirectory.path().c_str()));
  HMODULE chosen = kelsetup::chooseLibraryCopy(name.c_str(), systemPath.c_str());
  SetDllDirectoryA(nullptr);

  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen, GetModuleHandleA(systemPath.c_str()));
  FreeLibrary(chosen);
  EXPECT_EQ(GetModuleHandleA(systemPath.c_str()), nullptr) << "more than one reference was left";
}

} // namespace
