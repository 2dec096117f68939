// session.h - running input on an open connection: statements, meta-
// commands, and what each of them prints.
#ifndef KELSQL_SESSION_H
#define KELSQL_SESSION_H

#include "completion.h"
#include "database.h"
#include "line_input.h"
#include "meta_command.h"
#include "options.h"

#include <fstream>
#include <optional>
#include <vector>
#include <ostream>
#include <string>

namespace kelsql {

struct Session {
  Link link;
  ConnectionOptions connection; // how link was opened, for reconnecting
  std::string password;
  std::string database; // for the prompt
  OutputFormat format = OutputFormat::Aligned;
  std::string nullText;
  bool header = true; // column names before CSV and TSV rows
  bool timing = false;
  Switch expanded = Switch::Off; // \x: Off, On or Auto
  bool pager = true;             // \pset pager: long results through PAGER
  bool strict = false;           // a warning is a failure
  bool echo = false;           // show each command before running it
  bool onErrorStop = false;    // a failure ends the script
  bool interactive = false;    // a person types; failures never end the session
  std::ostream *out = nullptr; // results, counts, help
  std::ostream *err = nullptr; // errors and notices
  std::ofstream outFile;       // \o FILE; out points here while open
  std::ostream *standardOut = nullptr; // where out returns after \o alone
  std::string where;           // "FILE:LINE: " of the command running, or ""
  int includeDepth = 0;        // \i within \i
  std::optional<std::vector<std::string>> bound; // \bind: for the next statement
  bool inTransaction = false;  // BEGIN ran and no COMMIT or ROLLBACK yet
  CatalogNames names;          // for completion; read when first needed
  bool failed = false;         // some statement or meta-command failed
  bool stopped = false;        // a failure ended the script (onErrorStop)
  bool quit = false;           // \q was given
};

// Runs the lines of input until it ends, a \q, or a failure with
// onErrorStop; a statement left without its ';' at the end runs as well. On
// a terminal the prompt shows the database, "=>" for a new statement and
// "->" for a continued one. Errors from a named input say its name and the
// line where the failed command starts.
void runInput(Session *session, const LineInput &input);

// The words Tab offers for word at byte start of line, the catalog's names
// read (through session's connection) when not yet known.
std::vector<std::string> completeInSession(Session *session, const std::string &line,
                                           std::size_t start, const std::string &word);

// Runs text, a -c argument, as if its lines were read from input.
void runText(Session *session, const std::string &text);

// Runs the file name (\i, -f) as input, its errors named after it. A file
// that cannot be read is a failure.
void runFile(Session *session, const std::string &name);

// Runs sql as kelsql's own step (BEGIN, COMMIT, ROLLBACK around a script):
// nothing printed but its errors. True when it succeeded.
bool runQuietly(Session *session, const std::string &sql);

} // namespace kelsql

#endif
