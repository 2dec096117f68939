// options.h - kelsql's command line and environment, read into one record.
#ifndef KELSQL_OPTIONS_H
#define KELSQL_OPTIONS_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelsql {

enum class OutputFormat { Aligned, Csv, Tsv };

// One unit of script input, run in command-line order.
struct ScriptItem {
  enum class Kind { Command, File } kind;
  std::string text; // the SQL or meta-command, or the file name ("-": stdin)
};

struct ConnectionOptions {
  std::string server; // "host", "host:port", ":port"; empty: this computer
  std::string database;
  std::string location = "kelsql";
  std::string user;
  std::optional<std::string> password; // unset: ask on the terminal
  bool recordMode = false;
  bool create = false;    // the login flag
  // Seconds the library keeps retrying a server that refuses. It retries
  // once a second and gives up once more than this has passed, so 1 reports
  // a refusal after about two seconds; a server that is starting up gets
  // more with --connect-timeout.
  int connectTimeout = 1;
};

struct Options {
  ConnectionOptions connection;
  std::vector<ScriptItem> script;
  OutputFormat format = OutputFormat::Aligned;
  std::string nullText = "(null)"; // how NULL looks in aligned output
  bool echo = false;               // show each command before its output
  bool header = true;              // --no-header: CSV and TSV rows alone
  bool onErrorStop = false;        // a failed command ends the script
  bool singleTransaction = false;  // the script commits whole or not at all
  bool strict = false;             // warnings fail the script as errors do
};

enum class Action { Run, Help, Version, Fail };

struct ParsedCommandLine {
  Action action = Action::Fail;
  Options options;
  std::string error; // why, for Action::Fail
};

// Looks an environment variable up: its value, or null when unset.
using EnvironmentLookup = std::function<const char *(const char *)>;

// Reads argv (argv[0] is the program) and the KELSQL_* variables and USER
// from environment. Options win over the environment. A command line that
// asks for help or the version yields that action whatever else it holds;
// one that cannot run (unknown option, missing value or database, bad
// number) yields Action::Fail with a one-line reason.
ParsedCommandLine parseCommandLine(const std::vector<std::string> &argv,
                                   const EnvironmentLookup &environment);

} // namespace kelsql

#endif
