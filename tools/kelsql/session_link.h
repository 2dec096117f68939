// session_link.h - the session's connection: opened again when it was
// lost, cancelled by Ctrl-C, switched by \c.
#ifndef KELSQL_SESSION_LINK_H
#define KELSQL_SESSION_LINK_H

#include "interrupt.h"
#include "session.h"

#include <string>

namespace kelsql {

// Opens a connection with settings and the session's password; on failure
// says why and what to do, and returns false.
bool openNoticed(Session *session, const ConnectionOptions &settings, Link *link);

// Opens the session's connection again with the settings it was opened
// with, saying why (what) and that it did. An open transaction is gone,
// and that is said too.
bool reconnect(Session *session, const std::string &what);

// Before a command that needs the server: a connection found lost (the
// server restarted, say) or closed after a failure is opened again, once
// per command. False, with the failure noted, when that did not work.
bool ensureLink(Session *session);

// Runs one command on the server so that Ctrl-C can end it: the handler
// shuts the connection's socket down (link_socket.h says why that is the
// only way), the waiting call fails, and afterCommand reconnects.
template <typename Run> Outcome guarded(Session *session, Run run) {
  armCancel(session->link.socket);
  Outcome outcome = run();
  outcome.cancelled = disarmCancel();
  if (outcome.cancelled)
    outcome.errors.clear(); // only the link failure the cancel caused
  return outcome;
}

// After a command: a cancelled one is followed by a new connection, and
// one that lost its connection leaves it closed for the next command.
void afterCommand(Session *session, const Outcome &outcome);

// \c [DATABASE]: a new connection to database (empty: the same one) with
// the session's other settings; the old one stays when that fails.
void switchDatabase(Session *session, const std::string &database);

} // namespace kelsql

#endif
