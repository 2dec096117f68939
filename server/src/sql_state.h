// sql_state.h - SQLite's errors as ODBC-style errors.
#ifndef KELSERVER_SQL_STATE_H
#define KELSERVER_SQL_STATE_H

#include "failure.h"

#include <string_view>

struct sqlite3;

namespace kelserver {

// The SQLSTATE for an SQLite result code and its message: syntax 37000,
// missing table S0002, missing column S0022, existing table S0001,
// constraint 23000, busy or locked 40001, and so on; S1000 when nothing
// more fitting is known. SQLite tells several of these apart only in its
// message, so the message is looked at for plain SQLITE_ERROR.
const char *sqlStateFor(int extendedCode, std::string_view message);

// The failure for SQLite's latest error on a connection: its SQLSTATE, its
// extended result code as native code and its message.
Failure sqliteFailure(sqlite3 *db);

} // namespace kelserver

#endif
