// console.cpp - setup's standard output and its pauses.
#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <io.h>

namespace kelsetup {

namespace {

bool outputIsConsole() {
  static const bool console = _isatty(_fileno(stdout)) != 0;
  return console;
}

} // namespace

void say(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  if (outputIsConsole())
    std::fflush(stdout);
}

void pause() { std::getchar(); }

} // namespace kelsetup
