// options.cpp - sub-commands and their flags.
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

namespace kelserver {

namespace {

// Accepts only a whole base-10 number within low to high: errno catches overflow of long, end ==
// text an empty or non-numeric start, *end trailing text; so "80x" and "" are refused, while " 80"
// passes because strtol skips leading space.
bool parseNumber(const char *text, int low, int high, int *value) {
  char *end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || number < low || number > high)
    return false;
  *value = static_cast<int>(number);
  return true;
}

// A numeric flag's name, the ServerOptions field it writes through a member pointer, and its
// inclusive range.
struct NumberFlag {
  const char *name;
  int ServerOptions::*field;
  int low, high;
};

// Zero is allowed only where it means no limit: the idle and statement timeouts.
constexpr NumberFlag kNumberFlags[] = {
    {"--port", &ServerOptions::port, 1, 65535},
    {"--max-connections", &ServerOptions::maxConnections, 1, 10000},
    {"--max-statements", &ServerOptions::maxStatements, 1, 100000},
    {"--request-timeout", &ServerOptions::requestTimeout, 1, 3600},
    {"--login-timeout", &ServerOptions::loginTimeout, 1, 3600},
    {"--idle-timeout", &ServerOptions::idleTimeout, 0, 604800},
    {"--statement-timeout", &ServerOptions::statementTimeout, 0, 86400},
    {"--max-session-memory", &ServerOptions::maxSessionMemory, 4, 65536},
    {"--max-value-size", &ServerOptions::maxValueSize, 1000, 1000000000},
    {"--max-hashing", &ServerOptions::maxHashing, 1, 64},
};

} // namespace

const char *usageText() {
  return R"(usage:
  kelserver [serve] [options]       serve clients until SIGINT or SIGTERM
  kelserver user set NAME [options] add a user or change its password; the
                                    password is the first line of standard input
  kelserver user remove NAME [options]
  kelserver user list [options]
  kelserver --help

options:
  --data DIR                the data directory: databases NAME.db and the user
                            file kelserver.users (default: the current directory)
  --postgres CONNINFO       serve the databases of a PostgreSQL server instead
                            of SQLite files: CONNINFO (a libpq connection
                            string such as "host=db port=5433") says where it
                            is; clients log in as PostgreSQL roles, to its
                            databases
  --listen ADDRESS          address to listen on (default 127.0.0.1)
  --port N                  TCP port (default 3050; clients reach even ports
                            from 1024 to 5000)
  --max-connections N       clients served at once (default 64)
  --max-statements N        statements per connection (default 256)
  --request-timeout SECONDS time for the rest of a request once its first
                            byte has come (default 30)
  --login-timeout SECONDS   time from connecting to a successful login
                            (default 10)
  --idle-timeout SECONDS    time a logged-in client may send nothing
                            (default 0: no limit)
  --statement-timeout SECONDS
                            database work one request may take (default 60;
                            0: no limit)
  --max-session-memory MB   memory one session may hold: SQLite's (with
                            --postgres: the rows it holds) and the texts it
                            keeps bound (default 64)
  --max-value-size BYTES    size of one text or blob, and of one row
                            (default 1000000)
  --max-hashing N           password checks running at once; each takes
                            tens of megabytes (default 2)
  --low-cost                user set: hash with libsodium's minimum limits
                            (for tests; not for real passwords)
  --databases A,B           user set: the only databases the user may open
                            (default: all)
  --read-only               user set: the user may only read
)";
}

// Scans all arguments once, applying flags as they come and collecting the rest as words, then
// picks the command from the words.
bool parseCommandLine(int argc, const char *const *argv, Command *command, std::string *error) {
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) {
    const char *arg = argv[i];
    // Takes the next argument as the flag's value and moves i past it, so the loop does not read
    // it again as a word; with none left it sets error and gives null.
    auto value = [&](const char *flag) -> const char * {
      if (i + 1 >= argc) {
        *error = std::string(flag) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    // Help wins at once; any later arguments are never examined.
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      command->kind = CommandKind::Help;
      return true;
    }
    // The three text flags share one path: pick the string field to fill, then take the value.
    std::string *textFlag = std::strcmp(arg, "--data") == 0     ? &command->server.dataDir
                            : std::strcmp(arg, "--listen") == 0 ? &command->server.address
                            : std::strcmp(arg, "--postgres") == 0 ? &command->server.postgres
                                                                  : nullptr;
    if (textFlag) {
      const char *text = value(arg);
      if (!text)
        return false;
      *textFlag = text;
      continue;
    }
    if (std::strcmp(arg, "--low-cost") == 0) {
      command->cost = HashCost::Minimum;
      continue;
    }
    if (std::strcmp(arg, "--read-only") == 0) {
      command->access.readOnly = true;
      continue;
    }
    if (std::strcmp(arg, "--databases") == 0) {
      const char *text = value(arg);
      if (!text)
        return false;
      // A repeated --databases replaces the earlier list rather than adding to it.
      command->access.databases.clear();
      std::string list = text;
      // at <= size keeps a trailing piece: "a,b" gives a and b, "a," gives a and an empty name,
      // and an empty value gives one empty name.
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        command->access.databases.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
      continue;
    }
    const NumberFlag *flag = nullptr;
    // There is no break, so the last matching entry wins; the names are distinct, so at most one
    // matches.
    for (const NumberFlag &candidate : kNumberFlags)
      if (std::strcmp(arg, candidate.name) == 0)
        flag = &candidate;
    if (flag) {
      const char *text = value(arg);
      if (!text)
        return false;
      // On failure the field keeps its earlier value, since parseNumber writes only on success.
      if (!parseNumber(text, flag->low, flag->high, &(command->server.*flag->field))) {
        *error = std::string(arg) + " takes a number from " + std::to_string(flag->low) +
                 " to " + std::to_string(flag->high);
        return false;
      }
      continue;
    }
    // Any other argument starting with a dash is an unknown flag; everything else is a positional
    // word.
    if (arg[0] == '-') {
      *error = std::string("unknown option ") + arg;
      return false;
    }
    // Words and flags may interleave: "--port 4000 user list" and "user --port 4000 list" parse
    // alike.
    words.emplace_back(arg);
  }

  // No words, or the single word serve, selects serving.
  if (words.empty() || (words.size() == 1 && words[0] == "serve")) {
    command->kind = CommandKind::Serve;
    return true;
  }
  // Set and remove need exactly three words, the third being the user name; list needs exactly two
  // and returns early because it names no user.
  if (words[0] == "user" && words.size() == 3 && words[1] == "set") {
    command->kind = CommandKind::UserSet;
  } else if (words[0] == "user" && words.size() == 3 && words[1] == "remove") {
    command->kind = CommandKind::UserRemove;
  } else if (words[0] == "user" && words.size() == 2 && words[1] == "list") {
    command->kind = CommandKind::UserList;
    return true;
  } else {
    *error = "unknown command; see kelserver --help";
    return false;
  }
  // words[2] exists here because only the three-word forms fall through to this line.
  command->userName = words[2];
  return true;
}

} // namespace kelserver
