// log.cpp - time-stamped lines on standard error.
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace kelserver {

void logLine(const char *format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  // Text beyond 1023 bytes is cut short; vsnprintf still ends the buffer with a terminator.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);

  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

  // Formatting and stamping run before the lock, so a thread holds it only to write and flush its
  // one line.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  std::fprintf(stderr, "%s kelserver: %s\n", stamp, text);
  std::fflush(stderr);
}

std::string printable(std::string_view text, std::size_t maxLength) {
  std::string result(text.substr(0, maxLength));
  // Bytes from 0x80 up fail one of the two tests whether char is signed or not.
  for (char &c : result)
    if (c < 0x20 || c > 0x7E)
      c = '?';
  return result;
}

} // namespace kelserver
