// work_watch.h - what may cut short a session's database work: the
// server's stop, the statement timeout, and the client going away.
//
// SQLite calls a progress handler every thousand or so virtual machine
// steps; the watch answers there whether to interrupt. The PostgreSQL
// backend asks it each time its wait for the server's answer wakes (at
// least every 50 ms). The clock is read on every call; the socket is
// looked at every few tens of milliseconds, so a statement that ends
// quickly costs no system call.
#ifndef KELSERVER_WORK_WATCH_H
#define KELSERVER_WORK_WATCH_H

#include <chrono>

struct sqlite3;

namespace kelserver {

enum class Interruption { None, Stopped, TimedOut, ClientGone };

struct WorkWatch {
  using Clock = std::chrono::steady_clock;

  int socket = -1;                    // the client's; -1: not watched
  int statementTimeoutMs = 0;         // 0: without limit
  bool working = false;               // between beginWork and endWork
  Clock::time_point deadline;         // of the current request's work
  Clock::time_point nextLook;         // when to look at the socket next
  Interruption why = Interruption::None;
};

// Makes watch decide the interruptions of db's work, through SQLite's
// progress handler and busy handler. The watch must outlive db.
void installWorkWatch(sqlite3 *db, WorkWatch *watch);

// Decides whether the current work must stop, and records why: true at
// the server's stop, and during work past the deadline or once the client
// has gone.
bool mustInterrupt(WorkWatch &watch);

// Starts the clock for one request's work, and forgets an earlier
// interruption.
void beginWork(WorkWatch &watch);

// Ends it: nothing is interrupted between requests but by the stop.
void endWork(WorkWatch &watch);

// True when the peer on socket has closed or reset the connection, though
// bytes it sent before may still wait to be read.
bool peerHasGone(int socket);

} // namespace kelserver

#endif
