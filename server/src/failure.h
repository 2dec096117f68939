// failure.h - an error as it goes to the client: SQLSTATE, native code,
// message; and the server's own errors in one table.
#ifndef KELSERVER_FAILURE_H
#define KELSERVER_FAILURE_H

#include <cstdint>
#include <string>

namespace kelserver {

struct Failure {
  std::string sqlState; // five characters
  std::int32_t nativeCode = 0;
  std::string message;
};

// One of the server's own errors; native code 0.
struct ErrorText {
  const char *sqlState;
  const char *message;
};

// The failure that reports text; the out-parameters that receive one are
// named failure.
inline Failure failureOf(const ErrorText &text) { return Failure{text.sqlState, 0, text.message}; }

// The error text followed by ": " and detail.
inline Failure failureOf(const ErrorText &text, const std::string &detail) {
  return Failure{text.sqlState, 0, std::string(text.message) + ": " + detail};
}

namespace errors {
inline constexpr ErrorText kNotLoggedIn{"08003", "Not logged in"};
inline constexpr ErrorText kAlreadyLoggedIn{"08002", "Already logged in"};
inline constexpr ErrorText kLoginRefused{"28000", "Invalid user id or password"};
inline constexpr ErrorText kInvalidDatabaseName{"08004", "Invalid database name"};
inline constexpr ErrorText kNoSuchDatabase{"08004", "No such database"};
inline constexpr ErrorText kCannotOpenDatabase{"08004", "Cannot open the database"};
inline constexpr ErrorText kTooManyConnections{"08004", "Too many connections"};
inline constexpr ErrorText kMalformedRequest{"08S01", "Malformed request"};
inline constexpr ErrorText kTooManyStatements{"S1014", "Too many statements"};
inline constexpr ErrorText kInvalidStatement{"S1000", "Invalid statement id"};
inline constexpr ErrorText kNotPrepared{"S1010", "No statement prepared"};
inline constexpr ErrorText kNotExecuted{"S1010", "Statement not executed"};
inline constexpr ErrorText kNoCursor{"24000", "No open cursor"};
inline constexpr ErrorText kNoCurrentRow{"24000", "No current row"};
inline constexpr ErrorText kNotCurrentRow{"S1107", "Row id is not the current row"};
inline constexpr ErrorText kInvalidColumn{"S1002", "Invalid column number"};
inline constexpr ErrorText kInvalidCursorName{"34000", "Invalid cursor name"};
inline constexpr ErrorText kDuplicateCursorName{"3C000", "Duplicate cursor name"};
inline constexpr ErrorText kEmptyCommand{"37000", "Empty command text"};
inline constexpr ErrorText kSeveralStatements{"37000", "More than one statement in the command text"};
inline constexpr ErrorText kWrongParameterCount{"07001", "Wrong number of parameters"};
inline constexpr ErrorText kNoSuchCatalog{"S0002", "No such catalog"};
inline constexpr ErrorText kOtherDatabase{"S0002", "Catalog of another database"};
inline constexpr ErrorText kStatementTimeout{"S1T00", "Statement timeout expired"};
inline constexpr ErrorText kSessionMemory{"S1001", "Session memory limit exceeded"};
inline constexpr ErrorText kLoginsBusy{"08004", "Too many logins at once"};
inline constexpr ErrorText kValueTruncated{"01004", "String data, right truncated"};
} // namespace errors

} // namespace kelserver

#endif
