// postgres_login.cpp - libpq's connection keywords and PostgreSQL's refusals.
#include "postgres_login.h"

#include "log.h"
#include "postgres_wait.h"

#include <algorithm>
#include <string_view>

namespace kelserver {

namespace {

constexpr ErrorText kCreateRefused{
    "08004", "Databases are created by the operator on this server, not at login"};

// The session's settings that the value conversions rely on.
constexpr const char *kSessionSetup =
    "SET DateStyle = 'ISO, YMD'; SET TimeZone = 'UTC'; SET IntervalStyle = 'postgres'; "
    "SET bytea_output = 'hex'; SET standard_conforming_strings = on";

bool contains(std::string_view text, std::string_view fragment) {
  return text.find(fragment) != std::string_view::npos;
}

// PostgreSQL tells libpq why it refused only in words; its own messages
// name the cases apart.
Failure refusalOf(std::string_view message, std::string_view database) {
  if (contains(message, "authentication failed") || contains(message, "pg_hba.conf") ||
      contains(message, "no password supplied") || contains(message, "role \"") ||
      contains(message, "not permitted to log in"))
    return failureOf(errors::kLoginRefused);
  if (contains(message, "database \"") && contains(message, "does not exist"))
    return failureOf(errors::kNoSuchDatabase, std::string(database));
  if (contains(message, "too many") || contains(message, "connection slots") ||
      contains(message, "the database system is"))
    return failureOf(errors::kTooManyConnections);
  std::string line(message.substr(0, message.find('\n')));
  return failureOf(errors::kCannotOpenDatabase, line);
}

} // namespace

PGconn *connectAsClient(const std::string &conninfo, const LoginFields &fields,
                        int timeoutSeconds, Failure *failure) {
  // libpq takes an empty value as none given and then reads the
  // environment (PGUSER, PGPASSWORD, the operating system's user name).
  if (fields.user.empty() || fields.password.empty()) {
    *failure = failureOf(errors::kLoginRefused);
    return nullptr;
  }
  if (fields.database.empty()) {
    *failure = failureOf(errors::kInvalidDatabaseName);
    return nullptr;
  }
  if (fields.loginFlag) {
    *failure = failureOf(kCreateRefused);
    return nullptr;
  }
  const std::string user(fields.user), password(fields.password), database(fields.database);
  const std::string timeout = std::to_string(std::max(timeoutSeconds, 2));
  // Only the first dbname is read as a connection string: the operator's.
  // Later keywords win over what it says.
  const char *keywords[] = {"dbname",          "user",         "password",
                            "dbname",          "passfile",     "connect_timeout",
                            "client_encoding", "application_name", nullptr};
  const char *values[] = {conninfo.c_str(), user.c_str(),    password.c_str(),
                          database.c_str(), "/dev/null",     timeout.c_str(),
                          "UTF8",           "kelserver",     nullptr};
  PGconn *conn = PQconnectdbParams(keywords, values, 1);
  if (!conn) {
    *failure = failureOf(errors::kCannotOpenDatabase, "out of memory");
    return nullptr;
  }
  if (PQstatus(conn) != CONNECTION_OK) {
    *failure = refusalOf(PQerrorMessage(conn), fields.database);
    PQfinish(conn);
    return nullptr;
  }
  // Notices (RAISE NOTICE, "already exists, skipping") concern the client's
  // own statements; libpq would write them to the server's log, which a
  // client could then fill at will.
  PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
  if (!PQconnectionUsedPassword(conn)) {
    // trust, peer or ident authentication would let anyone in as any role.
    logLine("PostgreSQL let role '%s' in without a password: refused", user.c_str());
    *failure = failureOf(errors::kLoginRefused);
    PQfinish(conn);
    return nullptr;
  }
  // Unwatched, so bounded by the wait's own time for a silent server.
  bool cancelled = false;
  const bool ready = PQsendQuery(conn, kSessionSetup) == 1 &&
                     succeeded(lastResult(conn, nullptr, &cancelled).get());
  if (!ready) {
    *failure = failureOf(errors::kCannotOpenDatabase, PQerrorMessage(conn));
    PQfinish(conn);
    return nullptr;
  }
  return conn;
}

} // namespace kelserver
