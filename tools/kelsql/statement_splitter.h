// statement_splitter.h - cutting typed or scripted text into statements.
#ifndef KELSQL_STATEMENT_SPLITTER_H
#define KELSQL_STATEMENT_SPLITTER_H

#include <string>
#include <string_view>
#include <vector>

namespace kelsql {

struct SplitText {
  // Each statement ended by ';', without the ';', without the comments and
  // blanks before it and the blanks after it. Statements holding nothing but
  // comments are left out.
  std::vector<std::string> statements;
  // Where each of statements starts in the text, as a byte offset.
  std::vector<std::size_t> starts;
  // Everything after the last ending ';', untouched, to be continued.
  std::string rest;
  // True when rest holds no SQL and ends outside any quote or comment: the
  // next line starts afresh (and may be a meta-command).
  bool restIsEmpty = true;
  // True when rest ends inside a quote (dollar quotes too) or a comment,
  // where no line is a meta-command.
  bool restIsOpen = false;
};

// Splits text at each ';' that stands outside quotes ('...', "...", `...`,
// [...]), dollar quotes and comments (-- to the end of the line, /* ... */).
// A dollar quote, as PostgreSQL writes function bodies, runs from $$ or
// $tag$ (tag: letters, digits, '_', not first a digit) to the same
// delimiter, case and all; a '$' that continues a name or number ("a$b$")
// opens none, nor does "$1" or "$name" without a closing '$'. In a
// CREATE [TEMP|TEMPORARY] TRIGGER statement whose body has begun (the word
// BEGIN) only a ';' right after the word END ends it, since the body holds
// statements of its own; one without BEGIN (PostgreSQL's, naming a
// function) ends at its first ';'.
SplitText splitStatements(std::string_view text);

// The SQL of unfinished text, trimmed as a statement is; empty when it
// holds none. For input that ends without a final ';'.
std::string unfinishedStatement(std::string_view text);

} // namespace kelsql

#endif
