// installer_functions.cpp - the ODBC installer functions that setup calls.
#include "installer_functions.h"

#include "procedure_address.h"

namespace kelsetup {

namespace {

constexpr char kErrorCaption[] = "ODBC Installer Error";
// Each path named in the box about a missing function.
constexpr DWORD kBoxPathCapacity = 261;

// The full file name of `module`, NUL-terminated even when cut short.
void moduleFileName(HMODULE module, char (&path)[kBoxPathCapacity]) {
  const DWORD length = GetModuleFileNameA(module, path, kBoxPathCapacity);
  path[length < kBoxPathCapacity ? length : kBoxPathCapacity - 1] = '\0';
}

// Tells the user, naming the program and the loaded library, that the
// library lacks the function `name`.
void reportMissingFunction(const InstallerBinding &binding, const char *name) {
  char libraryPath[kBoxPathCapacity];
  char programPath[kBoxPathCapacity];
  moduleFileName(binding.library, libraryPath);
  moduleFileName(GetModuleHandleW(nullptr), programPath);
  // wsprintfA writes at most 1024 characters; both paths and the name fit.
  char text[1024];
  wsprintfA(text,
            "The program %s, or one of its DLLs attempted to call the function %s which is "
            "not supported in the loaded ODBC installer DLL (%s).  Press OK to proceed.",
            programPath, name, libraryPath);
  binding.tell(text);
}

} // namespace

void showInstallerError(const char *text) {
  MessageBoxA(nullptr, text, kErrorCaption, MB_ICONINFORMATION);
}

FARPROC resolveInstallerFunction(InstallerBinding &binding, const char *name) {
  if (!binding.library)
    binding.library = binding.load();
  if (!binding.library) {
    binding.tell("The ODBC installer DLL (ODBCCP32.DLL) is not installed on this system.");
    return nullptr;
  }
  if (FARPROC address = GetProcAddress(binding.library, name))
    return address;
  reportMissingFunction(binding, name);
  return nullptr;
}

FARPROC resolveInstallerFunction(const char *name) {
  static InstallerBinding setupBinding;
  return resolveInstallerFunction(setupBinding, name);
}

} // namespace kelsetup

extern "C" {

BOOL WINAPI SQLInstallDriverManager(LPSTR path, WORD pathCapacity, WORD *pathLength) {
  using Function = BOOL(WINAPI *)(LPSTR, WORD, WORD *);
  const auto function = kelsetup::procedureAs<Function>(
      kelsetup::resolveInstallerFunction("SQLInstallDriverManager"));
  return function ? function(path, pathCapacity, pathLength) : FALSE;
}

BOOL WINAPI SQLInstallDriverEx(LPCSTR driver, LPCSTR pathIn, LPSTR pathOut, WORD pathOutCapacity,
                               WORD *pathOutLength, WORD request, LPDWORD usageCount) {
  using Function = BOOL(WINAPI *)(LPCSTR, LPCSTR, LPSTR, WORD, WORD *, WORD, LPDWORD);
  const auto function =
      kelsetup::procedureAs<Function>(kelsetup::resolveInstallerFunction("SQLInstallDriverEx"));
  return function ? function(driver, pathIn, pathOut, pathOutCapacity, pathOutLength, request,
                             usageCount)
                  : FALSE;
}

} // extern "C"
