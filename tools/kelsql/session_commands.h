// session_commands.h - the meta-commands that do more than switch a
// setting: \d with its keys, \copy.
#ifndef KELSQL_SESSION_COMMANDS_H
#define KELSQL_SESSION_COMMANDS_H

#include "meta_command.h"
#include "session.h"

#include <string>

namespace kelsql {

// \d TABLE. The catalog lists no columns for a table that does not exist,
// which is a failure, not an empty description. True when it was described.
bool describe(Session *session, const std::string &table);

// What \d+ adds after the columns: the primary key, the indexes and the
// foreign keys, each section only when the table has one.
void describeKeys(Session *session, const std::string &table);

// \copy TABLE to FILE: the table read as any result and written in CSV or
// TSV with its header.
void copyOut(Session *session, const MetaCommand &command);

// \copy TABLE from FILE: see copyIn. On a terminal a line counts the rows
// as they go in.
void copyIntoTable(Session *session, const MetaCommand &command);

} // namespace kelsql

#endif
