// line_input.cpp - libedit through its readline-compatible interface.
#include "line_input.h"

#include <cstdio>
#include <cstdlib>
#include <editline/readline.h>

namespace kelsql {

namespace {

constexpr int kHistoryEntries = 1000;

bool isBlankLine(const std::string &line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

} // namespace

LineInput terminalInput(const std::string &historyFile) {
  LineInput input;
  input.historyFile = historyFile;
  rl_readline_name = "kelsql"; // the application name in ~/.editrc
  using_history();
  stifle_history(kHistoryEntries);
  if (!historyFile.empty())
    read_history(historyFile.c_str()); // a missing file is a first run
  return input;
}

LineInput streamInput(std::istream &stream) {
  LineInput input;
  input.stream = &stream;
  return input;
}

bool readLine(const LineInput &input, const std::string &prompt, std::string *line) {
  if (input.stream != nullptr) {
    if (!std::getline(*input.stream, *line))
      return false;
    if (!line->empty() && line->back() == '\r')
      line->pop_back();
    return true;
  }
  char *typed = readline(prompt.c_str());
  if (typed == nullptr)
    return false;
  *line = typed;
  std::free(typed);
  if (!isBlankLine(*line))
    add_history(line->c_str());
  return true;
}

void closeInput(const LineInput &input) {
  if (input.stream == nullptr && !input.historyFile.empty())
    write_history(input.historyFile.c_str());
}

} // namespace kelsql
