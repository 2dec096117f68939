// main.cpp - kelserver: serve clients, or manage the users.
#include "log.h"
#include "options.h"
#include "user_store.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <iostream>
#include <sodium.h>
#include <string>

using namespace kelserver;

namespace {

// Runs one user sub-command on the user file in the data directory; returns 0 on success, else
// prints the reason gathered in error and returns 1.
int manageUsers(const Command &command) {
  const std::string file = userFilePath(command.server.dataDir);
  std::string error;
  switch (command.kind) {
  case CommandKind::UserSet: {
    // A data directory made here is the server's user's alone.
    if (mkdir(command.server.dataDir.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot create " + command.server.dataDir;
      break;
    }
    std::string password;
    // Only the first line of standard input is read, without its newline; an empty input gives an
    // empty password.
    std::getline(std::cin, password);
    if (!setUserPassword(file, command.userName, password, command.cost, &error,
                         command.access))
      break;
    sodium_memzero(password.data(), password.size());
    std::printf("user %s set\n", command.userName.c_str());
    return 0;
  }
  case CommandKind::UserRemove:
    if (!removeUser(file, command.userName, &error))
      break;
    std::printf("user %s removed\n", command.userName.c_str());
    return 0;
  default:
    // The default case covers UserList, as main returns before reaching here for Help and Serve.
    for (const auto &[name, access] : listAccess(file)) {
      const std::string limits = describeAccess(access);
      std::printf("%s%s%s\n", name.c_str(), limits.empty() ? "" : " ", limits.c_str());
    }
    return 0;
  }
  std::fprintf(stderr, "kelserver: %s\n", error.c_str());
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  Command command;
  std::string error;
  // The program name is skipped; a parse error prints the reason and the usage and exits with 2,
  // apart from the 1 used for runtime failures.
  if (!parseCommandLine(argc - 1, argv + 1, &command, &error)) {
    std::fprintf(stderr, "kelserver: %s\n%s", error.c_str(), usageText());
    return 2;
  }
  if (command.kind == CommandKind::Help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  // libsodium is set up before either a user command or the server runs, as both may need it.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "kelserver: libsodium did not start\n");
    return 1;
  }
  if (command.kind != CommandKind::Serve)
    return manageUsers(command);
  return runServer(command.server);
}
