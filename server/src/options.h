// options.h - the command line of kelserver.
#ifndef KELSERVER_OPTIONS_H
#define KELSERVER_OPTIONS_H

#include "listener.h"
#include "user_store.h"

#include <string>

namespace kelserver {

enum class CommandKind { Help, Serve, UserSet, UserRemove, UserList };

struct Command {
  CommandKind kind = CommandKind::Serve;
  ServerOptions server; // dataDir serves the user commands too
  std::string userName;
  HashCost cost = HashCost::Interactive;
  UserAccess access; // user set: the user's limits
};

// Parses the arguments after the program name. False with a one-line reason
// for unknown options, missing or malformed values and stray arguments.
bool parseCommandLine(int argc, const char *const *argv, Command *command, std::string *error);

// The text that --help prints.
const char *usageText();

} // namespace kelserver

#endif
