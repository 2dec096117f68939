// sql_state.cpp - result codes and messages to SQLSTATEs.
#include "sql_state.h"

#include <sqlite3.h>

namespace kelserver {

namespace {

struct MessageRule {
  std::string_view prefix;   // the message starts with it
  std::string_view fragment; // and holds it somewhere
  const char *sqlState;
};

// Checked in order; the first rule that matches decides.
constexpr MessageRule kMessageRules[] = {
    {"", "no such table", "S0002"},
    {"", "no such view", "S0002"},
    {"", "no such column", "S0022"},
    {"", "no such index", "S0012"},
    {"", "duplicate column name", "S0021"},
    {"index ", "already exists", "S0011"},
    {"", "already exists", "S0001"},
    {"", "values were supplied", "21S01"}, // "table t has 2 columns but 3 values were supplied"
    {"", " values for ", "21S01"},          // "2 values for 3 columns"
    {"", "syntax error", "37000"},
    {"", "incomplete input", "37000"},
    {"", "unrecognized token", "37000"},
    {"", "no such function", "37000"},
    {"", "wrong number of arguments", "37000"},
    // What the confinement refuses: "not authorized to use function: ...",
    // "table sqlite_master may not be modified".
    {"", "not authorized", "37000"},
    {"", "may not be modified", "37000"},
};

} // namespace

const char *sqlStateFor(int extendedCode, std::string_view message) {
  switch (extendedCode & 0xFF) {
  case SQLITE_CONSTRAINT:
    return "23000";
  case SQLITE_BUSY:
  case SQLITE_LOCKED:
    return "40001";
  case SQLITE_INTERRUPT:
    return "S1008";
  case SQLITE_NOMEM:
    return "S1001";
  case SQLITE_TOOBIG:
    return "22001";
  case SQLITE_MISMATCH:
    return "22005";
  case SQLITE_RANGE:
    return "S1093";
  case SQLITE_AUTH:
  case SQLITE_PERM:
  case SQLITE_READONLY:
    return "37000";
  case SQLITE_ERROR:
    break;
  default:
    return "S1000";
  }
  for (const MessageRule &rule : kMessageRules)
    if (message.substr(0, rule.prefix.size()) == rule.prefix &&
        message.find(rule.fragment) != std::string_view::npos)
      return rule.sqlState;
  return "S1000";
}

Failure sqliteFailure(sqlite3 *db) {
  const int code = sqlite3_extended_errcode(db);
  const char *message = sqlite3_errmsg(db);
  return Failure{sqlStateFor(code, message), code, message};
}

} // namespace kelserver
