// hold_open.cpp - keeps a file in use for a test: opens the existing file
// named by its argument for reading and writing with no sharing, writes
// "held" on a line to standard output, and closes the file when standard
// input ends. Exit code 1 when the file does not open.
#include <windows.h>

#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 2)
    return 2;
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("not held: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  CloseHandle(file);
  return 0;
}
