// options.cpp - the command line through getopt_long, then the environment.
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <getopt.h>

namespace kelsql {

namespace {

// Long-only options get codes above the character range.
enum LongOnly : int {
  kPassword = 256,
  kCreate,
  kCsv,
  kTsv,
  kFormat,
  kNull,
  kConnectTimeout,
  kNoHeader,
  kOnErrorStop,
  kStrict,
};

constexpr option kLongOptions[] = {
    {"server", required_argument, nullptr, 's'},
    {"database", required_argument, nullptr, 'd'},
    {"location", required_argument, nullptr, 'l'},
    {"user", required_argument, nullptr, 'u'},
    {"password", required_argument, nullptr, kPassword},
    {"record-mode", no_argument, nullptr, 'r'},
    {"create", no_argument, nullptr, kCreate},
    {"command", required_argument, nullptr, 'c'},
    {"file", required_argument, nullptr, 'f'},
    {"csv", no_argument, nullptr, kCsv},
    {"tsv", no_argument, nullptr, kTsv},
    {"format", required_argument, nullptr, kFormat},
    {"null", required_argument, nullptr, kNull},
    {"echo", no_argument, nullptr, 'e'},
    {"connect-timeout", required_argument, nullptr, kConnectTimeout},
    {"no-header", no_argument, nullptr, kNoHeader},
    {"tuples-only", no_argument, nullptr, 't'},
    {"on-error-stop", no_argument, nullptr, kOnErrorStop},
    {"single-transaction", no_argument, nullptr, '1'},
    {"strict", no_argument, nullptr, kStrict},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Leading ':' makes getopt report a missing value as ':' and stay quiet.
constexpr const char *kShortOptions = ":s:d:l:u:rc:f:et1hV";

bool parseFormat(const std::string &text, OutputFormat *format) {
  if (text == "aligned")
    *format = OutputFormat::Aligned;
  else if (text == "csv")
    *format = OutputFormat::Csv;
  else if (text == "tsv")
    *format = OutputFormat::Tsv;
  else
    return false;
  return true;
}

// A whole number of seconds from 1 to 3600, and nothing after it.
bool parseSeconds(const char *text, int *seconds) {
  char *end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 3600)
    return false;
  *seconds = static_cast<int>(value);
  return true;
}

ParsedCommandLine failure(std::string reason) {
  ParsedCommandLine parsed;
  parsed.action = Action::Fail;
  parsed.error = std::move(reason);
  return parsed;
}

// The name of the option getopt just refused, as the user wrote it. A long
// option is refused either as unknown (optopt 0) or for its missing value
// (optopt its code); otherwise optopt is the refused short option, even
// when the word before it was a long one.
std::string refusedOption(char *const *argv) {
  const std::string last = argv[optind - 1];
  const std::string name = last.substr(0, last.find('='));
  if (name.rfind("--", 0) == 0) {
    if (optopt == 0)
      return name;
    for (const option &candidate : kLongOptions)
      if (candidate.name != nullptr && candidate.val == optopt &&
          std::string(candidate.name).rfind(name.substr(2), 0) == 0)
        return name;
  }
  if (optopt > 0 && optopt < 128)
    return std::string("-") + static_cast<char>(optopt);
  return name;
}

// Fills each field the command line left empty from its variable; the
// login name (USER) is the last choice for the user id.
void fillFromEnvironment(ConnectionOptions *connection, const EnvironmentLookup &environment) {
  auto fill = [&](std::string *field, const char *name) {
    const char *value = environment(name);
    if (field->empty() && value != nullptr)
      *field = value;
  };
  fill(&connection->server, "KELSQL_SERVER");
  fill(&connection->database, "KELSQL_DATABASE");
  fill(&connection->user, "KELSQL_USER");
  fill(&connection->user, "USER");
  const char *password = environment("KELSQL_PASSWORD");
  if (!connection->password && password != nullptr)
    connection->password = password;
}

} // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string> &argv,
                                   const EnvironmentLookup &environment) {
  // getopt_long reorders the pointers it is given, never the strings.
  std::vector<std::string> words = argv;
  std::vector<char *> pointers;
  for (std::string &word : words)
    pointers.push_back(word.data());
  pointers.push_back(nullptr);
  const int count = static_cast<int>(words.size());

  ParsedCommandLine parsed;
  parsed.action = Action::Run;
  Options &options = parsed.options;
  ConnectionOptions &connection = options.connection;
  bool help = false;
  bool version = false;
  std::string error;

  optind = 0; // 0, not 1: glibc then also forgets its state from earlier calls
  opterr = 0;
  int code = 0;
  while ((code = getopt_long(count, pointers.data(), kShortOptions, kLongOptions, nullptr)) != -1) {
    if (code == 'h' || code == 'V') {
      (code == 'h' ? help : version) = true;
      continue;
    }
    if (!error.empty())
      continue; // the first error is reported, unless help or version follows
    switch (code) {
    case 's': connection.server = optarg; break;
    case 'd': connection.database = optarg; break;
    case 'l': connection.location = optarg; break;
    case 'u': connection.user = optarg; break;
    case kPassword: connection.password = optarg; break;
    case 'r': connection.recordMode = true; break;
    case kCreate: connection.create = true; break;
    case 'c': options.script.push_back({ScriptItem::Kind::Command, optarg}); break;
    case 'f': options.script.push_back({ScriptItem::Kind::File, optarg}); break;
    case kCsv: options.format = OutputFormat::Csv; break;
    case kTsv: options.format = OutputFormat::Tsv; break;
    case kFormat:
      if (!parseFormat(optarg, &options.format))
        error = std::string("--format takes aligned, csv or tsv, not '") + optarg + "'";
      break;
    case kNull: options.nullText = optarg; break;
    case 'e': options.echo = true; break;
    case kNoHeader:
    case 't': options.header = false; break;
    case kOnErrorStop: options.onErrorStop = true; break;
    case '1': options.singleTransaction = true; break;
    case kStrict: options.strict = true; break;
    case kConnectTimeout:
      if (!parseSeconds(optarg, &connection.connectTimeout))
        error = "--connect-timeout takes a number of seconds from 1 to 3600";
      break;
    case ':': error = refusedOption(pointers.data()) + " needs a value"; break;
    default: error = "unknown option " + refusedOption(pointers.data()); break;
    }
  }
  if (help) {
    parsed.action = Action::Help;
    return parsed;
  }
  if (version) {
    parsed.action = Action::Version;
    return parsed;
  }
  if (!error.empty())
    return failure(error);

  if (optind < count && connection.database.empty())
    connection.database = pointers[optind++];
  if (optind < count)
    return failure(std::string("unexpected argument '") + pointers[optind] + "'");

  fillFromEnvironment(&connection, environment);
  if (connection.database.empty())
    return failure("no database given: name it with -d NAME or KELSQL_DATABASE");
  if (connection.user.empty())
    return failure("no user given: name it with -u NAME or KELSQL_USER");
  if (connection.location.empty())
    return failure("the location must not be empty");
  return parsed;
}

} // namespace kelsql
