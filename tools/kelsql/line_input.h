// line_input.h - where the session's lines come from: the terminal, with
// libedit's line editing and history, or a stream read as it is.
#ifndef KELSQL_LINE_INPUT_H
#define KELSQL_LINE_INPUT_H

#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace kelsql {

struct LineInput {
  std::istream *stream = nullptr; // null: the terminal
  std::string historyFile;        // the terminal's; empty: none kept
  std::string name;               // a script file's name, for its errors; empty: none
};

// The terminal, with the history of historyFile loaded when it exists.
LineInput terminalInput(const std::string &historyFile);

// The lines of stream, no prompt shown; name (a file's) goes before the
// line number of each error in it.
LineInput streamInput(std::istream &stream, const std::string &name = "");

enum class ReadResult { Line, Interrupted, End };

// Offers the words that may complete word, which starts at byte start of
// line, the line typed so far.
using Completer =
    std::function<std::vector<std::string>(const std::string &line, std::size_t start,
                                           const std::string &word)>;

// Tab on the terminal completes through completer from now on, or with
// file names where fileNameExpected says so; an empty completer turns
// completion off.
void setCompleter(Completer completer);

// Reads the next line without its line end, showing prompt on a terminal. Interrupted when
// Ctrl-C ended the line being typed (with catchInterrupts in force); End at
// the end of the input.
ReadResult readLine(const LineInput &input, const std::string &prompt, std::string *line);

// Adds entry, a whole command however many lines it took, to the
// terminal's history; nothing for a stream or a blank entry.
void remember(const LineInput &input, const std::string &entry);

// Writes the terminal's history back to its file; nothing for a stream.
void closeInput(const LineInput &input);

} // namespace kelsql

#endif
