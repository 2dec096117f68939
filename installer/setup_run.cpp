// setup_run.cpp - the installation run of setup.
#include "setup_run.h"

#include "console.h"
#include "core_update.h"
#include "installer_functions.h"
#include "replace_check.h"

#include <windows.h>

#include <iterator>

namespace kelsetup {

namespace {

constexpr char kIntroduction[] =
    "\nThis program will install KEL ODBC Driver's components.\n"
    "It should be used only to install the driver in a standalone\n"
    "mode on a computer which doesn't have KEL 4.5 or later installed\n"
    "and will access remote KEL data sources only. You need to have\n"
    "access to a remote KEL SQL Server to access these data sources.\n"
    "Make sure that you have read file readme.txt in this directory\n"
    "before proceeding with installation.\n"
    "\n"
    "Close all other applications and hit Enter to continue.\n"
    "Use Ctrl+Break to abort.\n";

constexpr char kFinalText[] = "The driver has been succesfully installed\n"
                              "Use the Control Panel to configure ODBC data sources\n"
                              "\n"
                              "Hit Enter to continue... ";

// The ODBC driver manager, whose version decides the core update.
constexpr char kUpdateProbe[] = "odbc32.dll";

// In the order in which they are copied.
constexpr const char *kCoreComponents[] = {
    "odbcad32.exe", "12520437.cpx", "12520850.cpx", "mscpxl32.dll", "ds16gt.dll",
    "ds32gt.dll",   "odbc16gt.dll", "odbc32.dll",   "odbc32gt.dll", "odbccp32.cpl",
    "odbccp32.dll", "odbccr32.dll", "odbcint.dll",  "odbctrac.dll", "odbcinst.cnt",
    "odbcinst.hlp", "msvcrt40.dll",
};

constexpr const char *kDriverFiles[] = {"kelodbc.dll", "keldbc.dll"};

// The driver's description and its one keyword pair; the string literal's
// own NUL ends the list.
constexpr char kDriverAttributes[] = "KEL\0Driver=kelodbc.dll\0";

// Passed as SQLInstallDriverEx's request, asking the installer to complete the driver's
// installation.
constexpr WORD kInstallComplete = 2;

// Printed both when the check before the core copies fails and when a single copy fails.
constexpr char kCopyFailed[] = "Cannot copy files\n";

} // namespace

bool copyComponent(SetupPaths &paths, const char *name) {
  // The FALSE argument lets CopyFileA overwrite an existing target.
  if (!nameFile(paths, name) || !CopyFileA(paths.source.text, paths.target.text, FALSE)) {
    say(kCopyFailed);
    return false;
  }
  // The name is printed only once its copy has succeeded.
  say("%s\n", name);
  return true;
}

int runSetup() {
  SetupPaths paths;

  say(kIntroduction);
  pause();
  say("Installation is in progress...\n");

  // Passing on the returned length lets a failed or cut-short path leave no room for names, so
  // later every nameFile fails. needsCoreUpdate then returns true, and canReplaceAll fails.
  keepProgramDirectory(paths.source,
                       GetModuleFileNameA(nullptr, paths.source.text, kPathCapacity));
  say("Source directory: %s\n", paths.source.text);

  // The installer writes the core components' directory into target.text. It may lack a trailing
  // backslash, which is why it is normalised next.
  if (!SQLInstallDriverManager(paths.target.text, kPathCapacity, nullptr)) {
    say("SQLInstallDriverManager() failed");
    return kExitInstallerFailed;
  }
  normaliseDirectory(paths.target);
  say("Core components' directory: %s\n", paths.target.text);

  // The decision rests on odbc32.dll alone; the other components follow it.
  if (needsCoreUpdate(paths, kUpdateProbe)) {
    say("Updating core components...\n");
    // Every ODBC program on the computer loads these together: replace all
    // of them or, when one is in use or refused, none.
    if (!canReplaceAll(paths, kCoreComponents, std::size(kCoreComponents))) {
      say(kCopyFailed);
      return kExitCopyFailed;
    }
    // Copies run in the listed order, and a failed copy returns at once. Components copied before
    // it stay replaced.
    for (const char *component : kCoreComponents)
      if (!copyComponent(paths, component))
        return kExitCopyFailed;
    say("Core components have been successfully updated\n");
  } else {
    say("Core components have not been modified\n");
  }

  DWORD usageCount = 0;
  // target.text is overwritten with the driver's directory, which may differ from the core one, so
  // it is normalised again before any name is written.
  if (!SQLInstallDriverEx(kDriverAttributes, nullptr, paths.target.text, kPathCapacity, nullptr,
                          kInstallComplete, &usageCount)) {
    say("SQLInstallDriverEx() failed");
    return kExitInstallerFailed;
  }
  normaliseDirectory(paths.target);
  say("Driver components' directory: %s\n", paths.target.text);

  say("Installing the driver...\n");
  // source still holds the program directory; each nameFile overwrites only the part after
  // dirLength.
  for (const char *file : kDriverFiles)
    if (!copyComponent(paths, file))
      return kExitCopyFailed;

  // This final prompt and pause are reached only when every step has succeeded.
  say(kFinalText);
  pause();
  return kExitDone;
}

} // namespace kelsetup
