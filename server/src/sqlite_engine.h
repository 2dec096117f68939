// sqlite_engine.h - the embedded SQLite backend: one database file per
// database name in the data directory, users in the server's own user file.
#ifndef KELSERVER_SQLITE_ENGINE_H
#define KELSERVER_SQLITE_ENGINE_H

#include "confinement.h"
#include "engine.h"

#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_value;

namespace kelserver {

// Logins checked against <dataDir>/kelserver.users, databases opened as
// login.h describes.
std::unique_ptr<Engine> makeSqliteEngine(const std::string &dataDir, const SqlLimits &limits);

// A connection over db, which it owns and closes.
std::unique_ptr<Connection> makeSqliteConnection(sqlite3 *db);

// The cell for an SQLite value; its bytes stay valid as long as value does.
Cell sqliteCell(sqlite3_value *value);

} // namespace kelserver

#endif
