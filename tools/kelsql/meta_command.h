// meta_command.h - the commands that kelsql runs itself rather than send.
#ifndef KELSQL_META_COMMAND_H
#define KELSQL_META_COMMAND_H

#include <string>
#include <string_view>
#include <vector>

namespace kelsql {

enum class MetaKind {
  ListTables, // \dt, or \d alone
  ListViews,  // \dv
  Describe,   // \d NAME, \d+ NAME
  Timing,     // \timing [on|off]
  Expanded,   // \x [on|off|auto]
  Pager,      // \pset pager [on|off]
  Set,        // \set NAME VALUE
  Include,    // \i FILE
  Output,     // \o [FILE]
  Connect,    // \c [DATABASE]
  Bind,       // \bind [VALUE ...]
  Copy,       // \copy TABLE from|to FILE [csv|tsv]
  Quit,       // \q, quit, exit
  Help,       // \?, \h, help
  Invalid,    // anything else; error says why
};

enum class Switch { Toggle, On, Off, Auto };

struct MetaCommand {
  MetaKind kind = MetaKind::Invalid;
  std::string table;               // Describe, Copy: the name, without quotes
  bool plus = false;               // Describe: \d+, with keys and indexes
  Switch timing = Switch::Toggle;  // Timing, Expanded (Auto only here), Pager
  std::string name;                // Set: the variable, upper case; ListTables:
                                   // "TABLE" for \dt, "" for \d (views too)
  std::string value;               // Set: its value
  std::string file;                // Include, Output (empty: back to standard output), Copy
  std::string database;            // Connect: empty for the same one
  std::vector<std::string> values; // Bind
  bool copyFrom = false;           // Copy: from the file into the table
  bool tabSeparated = false;       // Copy: tsv rather than csv
  std::string error;               // Invalid: a one-line reason
};

// True for a line that is a meta-command: its first non-blank character is
// a backslash, or, where no statement is under way (midStatement false), it
// is one of the words quit, exit and help (any case, a ';' after it
// allowed) alone; within a statement those may be SQL.
bool isMetaCommand(std::string_view line, bool midStatement);

// Reads a line for which isMetaCommand holds. Blanks and ';' at the end are
// ignored, so "\d orders;" works as well.
MetaCommand parseMetaCommand(std::string_view line);

} // namespace kelsql

#endif
