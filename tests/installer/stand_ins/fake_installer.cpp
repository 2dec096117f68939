// fake_installer.cpp - a stand-in for the ODBC installer library, placed
// beside setup.exe as odbccp32.dll. It answers as the environment tells it
// and appends each call with its arguments to the file KEL_FAKE_LOG:
//   KEL_FAKE_MANAGER    "1|<directory>" or "0|": what SQLInstallDriverManager
//   KEL_FAKE_DRIVER_EX  returns and writes; SQLInstallDriverEx likewise.
// A variable that is not set makes its function return FALSE. Built with
// FAKE_WITHOUT_DRIVER_EX it lacks SQLInstallDriverEx.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string environment(const char *name) {
  char value[1024];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

void record(const std::string &line) {
  const std::string path = environment("KEL_FAKE_LOG");
  if (path.empty())
    return;
  if (FILE *log = std::fopen(path.c_str(), "ab")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

std::string describe(const void *pointer) { return pointer ? "set" : "null"; }

// Answers as `variable` says: its result, and its directory written into
// path when that fits in capacity.
BOOL answer(const char *variable, LPSTR path, WORD capacity) {
  const std::string told = environment(variable);
  if (told.size() < 2 || told[0] != '1' || told[1] != '|')
    return FALSE;
  const std::string directory = told.substr(2);
  if (!path || directory.size() >= capacity)
    return FALSE;
  std::memcpy(path, directory.c_str(), directory.size() + 1);
  return TRUE;
}

} // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI SQLInstallDriverManager(LPSTR path, WORD capacity,
                                                          WORD *length) {
  record("SQLInstallDriverManager capacity=" + std::to_string(capacity) +
         " length=" + describe(length));
  return answer("KEL_FAKE_MANAGER", path, capacity);
}

#ifndef FAKE_WITHOUT_DRIVER_EX
__declspec(dllexport) BOOL WINAPI SQLInstallDriverEx(LPCSTR driver, LPCSTR pathIn, LPSTR pathOut,
                                                     WORD capacity, WORD *length, WORD request,
                                                     LPDWORD usageCount) {
  std::string attributes;
  for (const char *item = driver; item && *item; item += std::strlen(item) + 1)
    attributes += "[" + std::string(item) + "]";
  record("SQLInstallDriverEx driver=" + attributes + " pathIn=" + describe(pathIn) +
         " capacity=" + std::to_string(capacity) + " length=" + describe(length) +
         " request=" + std::to_string(request) + " usageCount=" + describe(usageCount));
  return answer("KEL_FAKE_DRIVER_EX", pathOut, capacity);
}
#endif

} // extern "C"
