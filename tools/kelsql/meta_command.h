// meta_command.h - the commands that kelsql runs itself rather than send.
#ifndef KELSQL_META_COMMAND_H
#define KELSQL_META_COMMAND_H

#include <string>
#include <string_view>

namespace kelsql {

enum class MetaKind {
  ListTables, // \dt, or \d alone
  Describe,   // \d NAME
  Timing,     // \timing [on|off]
  Quit,       // \q, quit, exit
  Help,       // \?, \h, help
  Invalid,    // anything else; error says why
};

enum class Switch { Toggle, On, Off };

struct MetaCommand {
  MetaKind kind = MetaKind::Invalid;
  std::string table;               // Describe: the name, without quotes
  Switch timing = Switch::Toggle;  // Timing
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
