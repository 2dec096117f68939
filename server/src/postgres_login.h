// postgres_login.h - a login passed through to PostgreSQL.
//
// The client's user and password log in to PostgreSQL as that role, and
// its database name is the PostgreSQL database. The operator's connection
// string says where the server is; the client's texts are given to libpq
// as plain values, never read as a connection string, and libpq may not
// fill in a password the client did not give.
#ifndef KELSERVER_POSTGRES_LOGIN_H
#define KELSERVER_POSTGRES_LOGIN_H

#include "failure.h"
#include "request.h"

#include <libpq-fe.h>

#include <string>

namespace kelserver {

// Connects to PostgreSQL as the login's role, within timeoutSeconds, and
// sets the session up (ISO dates, UTC, hexadecimal bytea). The open
// connection, owned by the caller; null with failure: 28000 for a refused
// role or password (one message for both) and for a server that let the
// role in without checking a password, 08004 for a missing database, the
// create flag, a full or unreachable server.
PGconn *connectAsClient(const std::string &conninfo, const LoginFields &fields,
                        int timeoutSeconds, Failure *failure);

} // namespace kelserver

#endif
