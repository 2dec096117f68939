// postgres_sql_state.cpp - PostgreSQL SQLSTATEs to the server's SQLSTATEs.
#include "postgres_sql_state.h"

#include <iterator>

namespace kelserver {

namespace {

struct StateRule {
  std::string_view postgres; // five characters: one code; two: its class
  const char *sqlState;
};

// Whole codes first: they decide before their class does.
constexpr StateRule kCodes[] = {
    {"01004", "01004"}, // string data, right truncation (a warning)
    {"08004", "08004"}, // the server rejected the connection
    {"22001", "22001"}, // string data, right truncation
    {"22003", "22003"}, // numeric value out of range
    {"22005", "22005"}, // error in assignment
    {"22007", "22018"}, // invalid datetime format: the text is no date or time
    {"22008", "22008"}, // datetime field overflow
    {"22012", "22012"}, // division by zero
    {"22018", "22018"}, // invalid character value for cast
    {"22021", "22018"}, // character not in repertoire
    {"22026", "22001"}, // string data, length mismatch
    {"22P02", "22018"}, // invalid text representation ('abc' for an integer)
    {"22P05", "22018"}, // untranslatable character
    {"25006", "37000"}, // read-only transaction: a write refused, as for a read-only user
    {"3F000", "S0002"}, // invalid schema name: the schema of a qualified table is missing
    {"40002", "23000"}, // a deferred constraint failed at commit
    {"40P01", "40001"}, // deadlock detected
    {"42701", "S0021"}, // duplicate column
    {"42703", "S0022"}, // undefined column
    {"42P01", "S0002"}, // undefined table or view
    {"42P07", "S0001"}, // duplicate table, view or index
    {"53200", "S1001"}, // out of memory
    {"53300", "08004"}, // too many connections: a login refused
    {"55P03", "40001"}, // lock not available
    {"57014", "S1008"}, // query canceled
    {"57P03", "08004"}, // cannot connect now: a login refused
};

constexpr StateRule kClasses[] = {
    {"01", "01000"}, // warning
    {"08", "08S01"}, // connection exception: the session is lost
    {"22", "22005"}, // data exception
    {"23", "23000"}, // integrity constraint violation
    {"24", "24000"}, // invalid cursor state
    {"25", "25000"}, // invalid transaction state
    {"28", "28000"}, // invalid authorization: role or password
    {"2D", "25000"}, // invalid transaction termination
    {"3D", "08004"}, // invalid catalog name: no such database
    {"40", "40001"}, // transaction rollback
    {"42", "37000"}, // syntax error or access rule violation
    {"57", "08S01"}, // operator intervention: shutdowns end the session
};

const char *lookUp(const StateRule *rules, std::size_t count, std::string_view key) {
  for (std::size_t i = 0; i < count; ++i)
    if (rules[i].postgres == key)
      return rules[i].sqlState;
  return nullptr;
}

} // namespace

const char *sqlStateForPostgres(std::string_view postgresState) {
  if (postgresState.size() != 5)
    return "S1000";
  if (const char *code = lookUp(kCodes, std::size(kCodes), postgresState))
    return code;
  if (const char *code = lookUp(kClasses, std::size(kClasses), postgresState.substr(0, 2)))
    return code;
  return "S1000";
}

} // namespace kelserver
