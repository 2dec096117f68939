// line_input.h - where the session's lines come from: the terminal, with
// libedit's line editing and history, or a stream read as it is.
#ifndef KELSQL_LINE_INPUT_H
#define KELSQL_LINE_INPUT_H

#include <istream>
#include <string>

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

// Reads the next line without its line end, showing prompt on a terminal
// (where a non-blank line also goes into the history). Interrupted when
// Ctrl-C ended the line being typed (with catchInterrupts in force); End at
// the end of the input.
ReadResult readLine(const LineInput &input, const std::string &prompt, std::string *line);

// Writes the terminal's history back to its file; nothing for a stream.
void closeInput(const LineInput &input);

} // namespace kelsql

#endif
