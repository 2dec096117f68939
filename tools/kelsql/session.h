// session.h - running input on an open connection: statements, meta-
// commands, and what each of them prints.
#ifndef KELSQL_SESSION_H
#define KELSQL_SESSION_H

#include "database.h"
#include "line_input.h"
#include "options.h"

#include <ostream>
#include <string>

namespace kelsql {

struct Session {
  Link link;
  std::string database; // for the prompt
  OutputFormat format = OutputFormat::Aligned;
  std::string nullText;
  bool timing = false;
  bool echo = false;           // show each command before running it
  std::ostream *out = nullptr; // results, counts, help
  std::ostream *err = nullptr; // errors (and timings outside aligned output)
  bool failed = false;         // some statement or meta-command failed
  bool quit = false;           // \q was given
};

// Runs the lines of input until it ends or a \q; a statement left without
// its ';' at the end runs as well. On a terminal the prompt shows the
// database, "=>" for a new statement and "->" for a continued one.
void runInput(Session *session, const LineInput &input);

// Runs text, a -c argument, as if its lines were read from input.
void runText(Session *session, const std::string &text);

} // namespace kelsql

#endif
