// pager.cpp - ioctl for the size, popen for the pager.
#include "pager.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelsql {

TerminalSize terminalSize(int fd) {
  winsize size{};
  if (!isatty(fd) || ioctl(fd, TIOCGWINSZ, &size) != 0)
    return {};
  return {size.ws_row, size.ws_col};
}

int outputColumns() {
  const TerminalSize size = terminalSize(STDOUT_FILENO);
  if (size.columns > 0)
    return size.columns;
  if (const char *columns = std::getenv("COLUMNS")) {
    const int value = std::atoi(columns);
    if (value > 0)
      return value;
  }
  return 0;
}

std::string pagerCommand(const char *pagerVariable, const char *path) {
  if (pagerVariable != nullptr)
    return pagerVariable;
  const std::string directories = path != nullptr ? path : "";
  std::size_t start = 0;
  while (start <= directories.size()) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos)
      end = directories.size();
    const std::string directory = directories.substr(start, end - start);
    if (!directory.empty() && access((directory + "/less").c_str(), X_OK) == 0)
      return "less -S";
    start = end + 1;
  }
  return "";
}

bool showInPager(const std::string &command, const std::string &text) {
  std::FILE *pipe = popen(command.c_str(), "w");
  if (pipe == nullptr)
    return false;
  // A reader who quits early closes the pipe: that ends the writing, not kelsql.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous);
  std::fwrite(text.data(), 1, text.size(), pipe);
  const int status = pclose(pipe);
  sigaction(SIGPIPE, &previous, nullptr);
  // The shell's 127: the pager was not found, and nothing was shown.
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

} // namespace kelsql
