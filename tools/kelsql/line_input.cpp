// line_input.cpp - libedit through its readline-compatible interface.
#include "line_input.h"

#include "interrupt.h"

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

LineInput streamInput(std::istream &stream, const std::string &name) {
  LineInput input;
  input.stream = &stream;
  input.name = name;
  return input;
}

ReadResult readLine(const LineInput &input, const std::string &prompt, std::string *line) {
  if (input.stream != nullptr) {
    if (!std::getline(*input.stream, *line))
      return ReadResult::End;
    if (!line->empty() && line->back() == '\r')
      line->pop_back();
    return ReadResult::Line;
  }
  takeInterrupt(); // one that came while a command ran is spent
  char *typed = readline(prompt.c_str());
  if (typed == nullptr)
    return takeInterrupt() ? ReadResult::Interrupted : ReadResult::End;
  *line = typed;
  std::free(typed);
  if (!isBlankLine(*line))
    add_history(line->c_str());
  return ReadResult::Line;
}

void closeInput(const LineInput &input) {
  if (input.stream == nullptr && !input.historyFile.empty())
    write_history(input.historyFile.c_str());
}

} // namespace kelsql
