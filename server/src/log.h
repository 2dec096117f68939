// log.h - one line per event on standard error, safe from any thread.
#ifndef KELSERVER_LOG_H
#define KELSERVER_LOG_H

#include <string>
#include <string_view>

namespace kelserver {

// Writes a time stamp, the formatted text and a newline as one line; lines
// from different threads never interleave. Never pass a password here.
void logLine(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A client's text fit for a log line: at most maxLength characters, each
// byte outside printable ASCII shown as '?'.
std::string printable(std::string_view text, std::size_t maxLength = 64);

} // namespace kelserver

#endif
