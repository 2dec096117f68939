// line_input.cpp - libedit through its readline-compatible interface.
#include "line_input.h"

#include "completion.h"
#include "interrupt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <editline/readline.h>

namespace kelsql {

namespace {

constexpr int kHistoryEntries = 1000;

bool isBlankLine(const std::string &line) {
  return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// libedit calls completion back without a context pointer, so the
// completer lives here, set by setCompleter.
Completer &activeCompleter() {
  static Completer completer;
  return completer;
}

// Hands out the matches one by one, as rl_completion_matches asks.
std::vector<std::string> &currentMatches() {
  static std::vector<std::string> matches;
  return matches;
}

extern "C" char *nextMatch(const char *, int state) {
  static std::size_t next = 0;
  if (state == 0)
    next = 0;
  const std::vector<std::string> &matches = currentMatches();
  if (next >= matches.size())
    return nullptr;
  return strdup(matches[next++].c_str());
}

extern "C" char **completeWord(const char *text, int start, int) {
  rl_attempted_completion_over = 1; // file names only where a file is expected
  const Completer &completer = activeCompleter();
  if (!completer)
    return nullptr;
  const char *line = rl_line_buffer != nullptr ? rl_line_buffer : "";
  if (fileNameExpected(line, static_cast<std::size_t>(start)))
    return rl_completion_matches(text, rl_filename_completion_function);
  currentMatches() = completer(rl_line_buffer != nullptr ? rl_line_buffer : "",
                               static_cast<std::size_t>(start), text);
  if (currentMatches().empty())
    return nullptr;
  return rl_completion_matches(text, nextMatch);
}

// Files are what a word of SQL completes to only where completeWord says.
extern "C" char *noFileNames(const char *, int) { return nullptr; }

} // namespace

LineInput terminalInput(const std::string &historyFile) {
  LineInput input;
  input.historyFile = historyFile;
  rl_readline_name = "kelsql"; // the application name in ~/.editrc
  rl_attempted_completion_function = completeWord;
  rl_completion_entry_function = noFileNames;
  // A backslash belongs to a meta-command's name, a '+' to \d+.
  rl_basic_word_break_characters = " \t\n\"'`(),;=<>";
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
  return ReadResult::Line;
}

void setCompleter(Completer completer) { activeCompleter() = std::move(completer); }

void remember(const LineInput &input, const std::string &entry) {
  if (input.stream == nullptr && !isBlankLine(entry))
    add_history(entry.c_str());
}

void closeInput(const LineInput &input) {
  if (input.stream == nullptr && !input.historyFile.empty())
    write_history(input.historyFile.c_str());
}

} // namespace kelsql
