// The installer functions bound at run time to the ODBC installer library
// that the system provides (Wine's own in the test environment).
#include "installer_functions.h"
#include "library_choice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// A binding whose library loads only at the third attempt, and which keeps
// what it tells the user.
int loadAttempts = 0;
std::vector<std::string> told;

HMODULE loadAtTheThirdAttempt() {
  return ++loadAttempts < 3 ? nullptr : LoadLibraryA("odbccp32.dll");
}

void keepTold(const char *text) { told.emplace_back(text); }

TEST(InstallerFunctions, ALibraryThatDoesNotLoadIsTriedAgainAtEveryCall) {
  const std::string notInstalled =
      "The ODBC installer DLL (ODBCCP32.DLL) is not installed on this system.";
  kelsetup::InstallerBinding binding;
  binding.load = loadAtTheThirdAttempt;
  binding.tell = keepTold;

  EXPECT_EQ(kelsetup::resolveInstallerFunction(binding, "SQLInstallDriverManager"), nullptr);
  EXPECT_EQ(kelsetup::resolveInstallerFunction(binding, "SQLInstallDriverEx"), nullptr);
  EXPECT_EQ(loadAttempts, 2);
  EXPECT_EQ(told, (std::vector<std::string>{notInstalled, notInstalled}));

  const FARPROC driverEx = kelsetup::resolveInstallerFunction(binding, "SQLInstallDriverEx");
  ASSERT_NE(binding.library, nullptr);
  EXPECT_EQ(driverEx, GetProcAddress(binding.library, "SQLInstallDriverEx"));
  EXPECT_NE(kelsetup::resolveInstallerFunction(binding, "SQLInstallDriverManager"), nullptr);
  EXPECT_EQ(loadAttempts, 3) << "a loaded library is kept";
  EXPECT_EQ(told.size(), 2u);

  // A function the library lacks: the program and the library by their
  // full paths; the library stays.
  EXPECT_EQ(kelsetup::resolveInstallerFunction(binding, "KelNoSuchInstallerFunction"), nullptr);
  char program[MAX_PATH];
  char library[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, program, MAX_PATH), 0u);
  ASSERT_GT(GetModuleFileNameA(binding.library, library, MAX_PATH), 0u);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[2], "The program " + std::string(program) +
                         ", or one of its DLLs attempted to call the function "
                         "KelNoSuchInstallerFunction which is not supported in the loaded ODBC "
                         "installer DLL (" + library + ").  Press OK to proceed.");
  EXPECT_EQ(loadAttempts, 3);
  FreeLibrary(binding.library);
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
