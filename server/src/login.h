// login.h - checking a login and opening its database.
#ifndef KELSERVER_LOGIN_H
#define KELSERVER_LOGIN_H

#include "confinement.h"
#include "failure.h"
#include "request.h"
#include "user_store.h"
#include "work_watch.h"

#include <string>

struct sqlite3;

namespace kelserver {

// The database file for a plain database name: <dataDir>/<name in lower
// case>.db.
std::string databasePath(const std::string &dataDir, std::string_view database);

// Checks the user id and password against the user file (the one costly
// step of a login). True with the user's limits in *access; false with
// 28000 for any bad user id or password.
bool checkCredentials(const std::string &dataDir, const LoginFields &fields, UserAccess *access,
                      Failure *failure);

// Opens the login's database for a user with access, creating it (mode
// 0600) when the login flag is set and the user may write, with the
// server's settings: WAL journal, foreign keys enforced, the catalog
// functions, read-only users held to reading, SQL confined (confinement.h)
// within limits, and work watched by watch (which must outlive the
// connection). On success *db is the open connection, owned by the caller.
// False with 08004 otherwise; a database the user may not open is refused
// exactly as a missing one.
bool openDatabase(const std::string &dataDir, const LoginFields &fields, const UserAccess &access,
                  const SqlLimits &limits, WorkWatch *watch, sqlite3 **db, Failure *failure);

} // namespace kelserver

#endif
