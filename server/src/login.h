// login.h - checking a login and opening its database.
#ifndef KELSERVER_LOGIN_H
#define KELSERVER_LOGIN_H

#include "failure.h"
#include "request.h"

#include <string>

struct sqlite3;

namespace kelserver {

// The database file for a plain database name: <dataDir>/<name in lower
// case>.db.
std::string databasePath(const std::string &dataDir, std::string_view database);

// Checks the user id and password against the user file, then opens the
// database (creating it when the login flag is set) with the server's
// settings: WAL journal, a busy timeout, foreign keys enforced, the catalog
// functions, no other database file within reach of SQL (ATTACH, VACUUM
// INTO), and work interrupted at the server's stop. On success *db is
// the open connection, owned by the caller. False with failure otherwise:
// 28000 for any bad user id or password, 08004 for the database.
bool logIn(const std::string &dataDir, const LoginFields &fields, sqlite3 **db,
           Failure *failure);

} // namespace kelserver

#endif
