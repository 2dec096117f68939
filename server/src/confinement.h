// confinement.h - what SQL from a client may do on its session's connection.
//
// A session's SQL is untrusted. It may read and change its own database and
// nothing else: no other file, no setting shared with other sessions or
// with the process, no extension, no function pointer, no raw schema write.
// SQLite decides each of these itself (its hardening switches, its run-time
// limits and an authorizer), whatever form the SQL gives a file name in.
#ifndef KELSERVER_CONFINEMENT_H
#define KELSERVER_CONFINEMENT_H

struct sqlite3;

namespace kelserver {

// Limits of one session's SQL that an operator may set.
struct SqlLimits {
  int maxValueSize = 1000000; // bytes of one text or blob, and of one row
};

// Applies the hardening switches, the run-time limits and the authorizer to
// db. Call after the server's own setup statements and before any client
// SQL: the authorizer refuses settings the setup makes. False when SQLite
// refuses a switch (the connection must then not be used).
bool confineConnection(sqlite3 *db, const SqlLimits &limits);

} // namespace kelserver

#endif
