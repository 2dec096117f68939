// The installer functions bound at run time to the ODBC installer library
// that the system provides (Wine's own in the test environment).
#include "installer_functions.h"
#include "library_choice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string systemDirectory() {
  char path[MAX_PATH];
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  return std::string(path, length < MAX_PATH ? length : 0);
}

TEST(InstallerFunctions, PassArgumentsAndResultThroughToTheLibrary) {
  char path[MAX_PATH];
  std::memset(path, 'x', sizeof path);
  ASSERT_TRUE(SQLInstallDriverManager(path, MAX_PATH, nullptr));
  EXPECT_EQ(_stricmp(path, systemDirectory().c_str()), 0) << path;

  // A capacity too small for the directory reaches the library unchanged.
  char small[4];
  EXPECT_FALSE(SQLInstallDriverManager(small, sizeof small, nullptr));
}

TEST(InstallerFunctions, ResolveByNameInTheLoadedLibrary) {
  const FARPROC driverEx = kelsetup::resolveInstallerFunction("SQLInstallDriverEx");
  HMODULE library = GetModuleHandleA("odbccp32.dll");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(driverEx, GetProcAddress(library, "SQLInstallDriverEx"));
  EXPECT_EQ(kelsetup::resolveInstallerFunction("SQLInstallDriverManager"),
            GetProcAddress(library, "SQLInstallDriverManager"));
  // A missing function gives none (its message box returns at once when no
  // display is there); the library stays loaded.
  EXPECT_EQ(kelsetup::resolveInstallerFunction("KelNoSuchInstallerFunction"), nullptr);
  EXPECT_EQ(GetModuleHandleA("odbccp32.dll"), library);
}

TEST(LoadInstallerLibrary, TheSystemsLibraryFoundBothWaysIsOneModule) {
  HMODULE library = kelsetup::loadInstallerLibrary();
  ASSERT_NE(library, nullptr);
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(library, path, MAX_PATH), 0u);
  EXPECT_EQ(_stricmp(path, (systemDirectory() + "\\odbccp32.dll").c_str()), 0) << path;
  FreeLibrary(library);
}

} // namespace
