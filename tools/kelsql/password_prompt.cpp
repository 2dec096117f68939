// password_prompt.cpp - /dev/tty with ECHO cleared: standard input may be a
// script, and the password must not appear on the screen.
#include "password_prompt.h"

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kelsql {

namespace {

// The longest password read; more is cut off.
constexpr std::size_t kMostCharacters = 1024;

// What a signal during the prompt needs to give the terminal its echo back.
int promptTerminal = -1;
termios promptSaved{};

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// Restores the terminal, then lets the signal do what it would have done.
extern "C" void restoreAndRaise(int signalNumber) {
  tcsetattr(promptTerminal, TCSAFLUSH, &promptSaved);
  [[maybe_unused]] const ssize_t newline = write(promptTerminal, "\n", 1);
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

} // namespace

std::optional<std::string> askPassword(const std::string &prompt) {
  const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0)
    return std::nullopt;
  const bool canHide = tcgetattr(tty, &promptSaved) == 0;
  struct sigaction previous[sizeof kEndingSignals / sizeof kEndingSignals[0]];
  if (canHide) {
    promptTerminal = tty;
    struct sigaction restore {};
    restore.sa_handler = restoreAndRaise;
    sigemptyset(&restore.sa_mask);
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
      sigaction(kEndingSignals[i], &restore, &previous[i]);
    termios quiet = promptSaved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL; // the Enter still moves to the next line
    tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  [[maybe_unused]] const ssize_t shown = write(tty, prompt.data(), prompt.size());

  std::string password;
  bool ended = false;
  for (;;) {
    char c = 0;
    const ssize_t got = read(tty, &c, 1);
    if (got <= 0) {
      ended = password.empty();
      break;
    }
    if (c == '\n' || c == '\r')
      break;
    if (password.size() < kMostCharacters)
      password += c;
  }

  if (canHide) {
    tcsetattr(tty, TCSAFLUSH, &promptSaved);
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
      sigaction(kEndingSignals[i], &previous[i], nullptr);
    promptTerminal = -1;
  }
  close(tty);
  if (ended)
    return std::nullopt;
  return password;
}

} // namespace kelsql
