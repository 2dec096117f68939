// listener.h - the TCP listener and the threads that serve its clients.
#ifndef KELSERVER_LISTENER_H
#define KELSERVER_LISTENER_H

#include <string>

namespace kelserver {

struct ServerOptions {
  std::string address = "127.0.0.1";
  int port = 3050;
  std::string dataDir = ".";
  std::string postgres;     // a libpq connection string: serve PostgreSQL's databases
                            // instead of SQLite files; empty: SQLite
  int maxConnections = 64;
  int maxStatements = 256;  // per connection
  int requestTimeout = 30;  // seconds for the rest of a begun request
  int loginTimeout = 10;    // seconds from connecting to a successful login
  int idleTimeout = 0;      // seconds a logged-in client may send nothing; 0: no limit
  int statementTimeout = 60; // seconds of database work per request; 0: no limit
  int maxSessionMemory = 64; // megabytes per session
  int maxValueSize = 1000000; // bytes of one text or blob
  int maxHashing = 2;       // password checks at once
};

// Listens on address:port and serves each client on a thread of its own
// until SIGINT or SIGTERM; then stops accepting, ends every session after
// its current request and returns 0. Returns 1, having said why on standard
// error, when it cannot start. Beyond maxConnections, a few more clients
// have their login refused with 08004; any more are closed at once.
int runServer(const ServerOptions &options);

} // namespace kelserver

#endif
