// session.h - one client connection from its first request to its end.
#ifndef KELSERVER_SESSION_H
#define KELSERVER_SESSION_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kelserver {

class Engine;
class LoginGate;

// What the listener sees of a running session, and how it may end one
// that has not logged in: by shutting its socket down, under the mutex, so
// never after the session closed it or logged in.
struct SessionLink {
  std::mutex mutex;
  int socket = -1;       // -1 once the session closed it
  bool loggedIn = false; // under mutex
};

// Shuts down the linked session's socket if it is open and the session has
// not logged in: the session then ends as if its client had closed. False
// when it was left alone.
bool shutDownWaitingSession(SessionLink &link);

// True once the linked session has logged in.
bool hasLoggedIn(SessionLink &link);

struct SessionSettings {
  Engine *engine = nullptr; // the backend; shared by all sessions
  int maxStatements = 256;
  int requestTimeout = 30; // seconds for the rest of a begun request
  bool refuseLogin = false; // the server is full: answer the login with 08004
  int loginTimeout = 10;    // seconds from the connection to a successful login
  int idleTimeout = 0;      // seconds a logged-in client may send nothing; 0: no limit
  int statementTimeout = 60; // seconds of database work per request; 0: no limit
  std::int64_t maxSessionMemory = std::int64_t{64} << 20; // bytes
  LoginGate *loginGate = nullptr; // shared by all sessions; null: logins not paced
  std::shared_ptr<SessionLink> link; // null: nobody watches the session
};

// Serves the client on socket until it closes the connection, sends a
// request that cannot be parsed, has its login refused, or the server
// stops. Each request gets its error replies and one final reply. Closes
// the socket and the database before returning; never throws.
void runSession(int socket, const std::string &peer, const SessionSettings &settings);

} // namespace kelserver

#endif
