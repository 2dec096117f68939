// session_link.cpp - opening, checking and replacing the connection.
#include "session_link.h"

#include "connecting.h"
#include "link_socket.h"
#include "session_report.h"

namespace kelsql {

// On failure the errors are printed first, then a line naming the database and server, then
// connectAdvice's suggestion.
bool openNoticed(Session *session, const ConnectionOptions &settings, Link *link) {
  std::vector<QueuedError> errors;
  if (connectNoticed(settings, session->password, link, &errors, *session->err))
    return true;
  for (const QueuedError &error : errors)
    *session->err << errorLine(error);
  *session->err << "kelsql: could not connect to " << settings.database << " on "
                << serverName(settings) << "\n"
                << connectAdvice(errors, settings);
  session->err->flush();
  return false;
}

bool reconnect(Session *session, const std::string &what) {
  // The catalog names are marked unloaded so that completion reads them again from the new
  // connection.
  dropLink(&session->link);
  session->names.loaded = false;
  // The flag is cleared whether or not the open below succeeds, since the transaction lived on the
  // old connection.
  const bool lostTransaction = session->inTransaction;
  session->inTransaction = false;
  const bool opened = openNoticed(session, session->connection, &session->link);
  if (opened)
    notice(session, "kelsql: " + what + "; reconnected to " + session->connection.database +
                        " on " + serverName(session->connection));
  // This notice follows the reconnect message and appears even when reconnecting failed.
  if (lostTransaction)
    notice(session, "kelsql: the open transaction went with the old connection: "
                    "nothing of it was committed");
  return opened;
}

bool ensureLink(Session *session) {
  const bool open = session->link.handle != nullptr;
  // A link with a handle counts as usable unless it has a socket (>= 0) that socketLost reports
  // lost.
  if (open && !(session->link.socket >= 0 && socketLost(session->link.socket)))
    return true;
  // A null handle means an earlier afterCommand dropped the link or the last open failed.
  if (reconnect(session, open ? "the connection was lost (did the server restart?)"
                              : "the last connection failed"))
    return true;
  noteFailure(session);
  return false;
}

void afterCommand(Session *session, const Outcome &outcome) {
  if (outcome.cancelled) {
    *session->err << "\n"; // after the ^C
    reconnect(session, "cancelled by closing the statement's connection, as the protocol has "
                       "no cancel request");
    return;
  }
  for (const QueuedError &error : outcome.errors)
    if (error.sqlState == "08S01" || error.sqlState == "S1T00") {
      dropLink(&session->link);
      notice(session, "kelsql: the connection cannot be used any more; the next command "
                      "opens a new one");
      return;
    }
}

void switchDatabase(Session *session, const std::string &database) {
  // The target copies every session setting; only a non-empty database replaces the current one.
  ConnectionOptions target = session->connection;
  if (!database.empty())
    target.database = database;
  Link link;
  // The new link is opened before the old one is closed, so on failure the session's link and
  // settings stay as they were.
  if (!openNoticed(session, target, &link)) {
    noteFailure(session);
    if (session->link.handle != nullptr)
      notice(session, "kelsql: still connected to " + session->database);
    return;
  }
  // Only after success is the old link closed and the transaction flag reset; names are then
  // reloaded for the new database.
  closeLink(&session->link);
  session->inTransaction = false;
  session->link = link;
  session->connection = target;
  session->database = target.database;
  session->names.loaded = false;
  notice(session, "Connected to " + target.database + " on " + serverName(target) + " as " +
                      target.user + ".");
}

} // namespace kelsql
