// password_prompt.cpp - /dev/tty with ECHO cleared: standard input may be a
// script, and the password must not appear on the screen.
#include "password_prompt.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kelsql {

namespace {

// The longest password read; more is cut off.
constexpr std::size_t kMostCharacters = 1024;

} // namespace

std::optional<std::string> askPassword(const std::string &prompt) {
  const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0)
    return std::nullopt;
  termios saved{};
  const bool canHide = tcgetattr(tty, &saved) == 0;
  if (canHide) {
    termios quiet = saved;
    // ISIG off: Ctrl-C arrives as a character, so the terminal is restored
    // before the interrupt is raised again.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ISIG);
    quiet.c_lflag |= ECHONL;
    tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  [[maybe_unused]] const ssize_t shown = write(tty, prompt.data(), prompt.size());

  std::string password;
  bool ended = false;
  bool interrupted = false;
  for (;;) {
    char c = 0;
    const ssize_t got = read(tty, &c, 1);
    if (got <= 0) {
      ended = password.empty();
      break;
    }
    if (c == '\n' || c == '\r')
      break;
    if (canHide && c == static_cast<char>(saved.c_cc[VINTR])) {
      interrupted = true;
      break;
    }
    if (password.size() < kMostCharacters)
      password += c;
  }

  if (canHide)
    tcsetattr(tty, TCSAFLUSH, &saved);
  if (interrupted) {
    [[maybe_unused]] const ssize_t newline = write(tty, "\n", 1);
  }
  close(tty);
  if (interrupted)
    raise(SIGINT);
  if (ended || interrupted)
    return std::nullopt;
  return password;
}

} // namespace kelsql
