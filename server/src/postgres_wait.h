// postgres_wait.h - waiting for PostgreSQL's answers without blocking the
// session's watch.
//
// Every command goes out asynchronously; the wait polls the server's
// socket in slices of 50 ms at most and asks the session's WorkWatch
// between them. When the work must stop (the statement timeout, the
// client gone, the server's stop), PostgreSQL is sent its cancel request
// and the wait goes on for the command's end, which the cancel brings.
#ifndef KELSERVER_POSTGRES_WAIT_H
#define KELSERVER_POSTGRES_WAIT_H

#include "failure.h"
#include "work_watch.h"

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

namespace kelserver {

struct PgResultFree {
  void operator()(PGresult *result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

// The next result of the command in progress on conn, null once the
// command has no more (or the connection failed). Watched by watch;
// *cancelled is set when a cancel request was sent. With no watch (the
// server's own tidying), a command gets a few seconds before the connection
// is given up.
PgResult nextResult(PGconn *conn, WorkWatch *watch, bool *cancelled);

// Sends PostgreSQL the cancel request for conn's command in progress.
void cancelCommand(PGconn *conn);

// Reads every result of the command in progress, keeping the first error
// or else the last result. Null when there was none. COPY is ended at once
// (data from the client refused, data to it thrown away): its result counts
// as an error.
PgResult lastResult(PGconn *conn, WorkWatch *watch, bool *cancelled);

// The failure for an error result (or, when result is null or not an
// error, for the connection's own error): PostgreSQL's message with its
// SQLSTATE in it, and the client's SQLSTATE for it. A lost connection is
// 08S01; a cancel the session asked for is S1008, which the session names
// after its cause.
Failure postgresFailure(PGconn *conn, const PGresult *result, bool cancelled);

// True for a result that is neither an error nor the start of a COPY.
bool succeeded(const PGresult *result);

} // namespace kelserver

#endif
