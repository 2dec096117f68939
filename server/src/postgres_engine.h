// postgres_engine.h - kelserver as a gateway in front of PostgreSQL.
//
// Each session logs in to PostgreSQL as its client's role and keeps one
// libpq connection. Statements are prepared on the server; a result that
// a cursor can hold is read through a WITH HOLD cursor in batches of
// bounded size, so memory stays bounded however large the result and
// other statements (and autocommit) go on while it is open. Rows of other
// statements (INSERT ... RETURNING, SHOW, EXPLAIN) are held in memory up to
// a bound, beyond which the statement is undone.
#ifndef KELSERVER_POSTGRES_ENGINE_H
#define KELSERVER_POSTGRES_ENGINE_H

#include "engine.h"

#include <memory>
#include <string>

namespace kelserver {

// Logins pass through to the PostgreSQL server that conninfo (a libpq
// connection string: host, port, options, ...) points at.
std::unique_ptr<Engine> makePostgresEngine(const std::string &conninfo);

} // namespace kelserver

#endif
