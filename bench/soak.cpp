// soak.cpp - kelserver under a few hundred clients that read, write,
// vanish mid-request and send garbage; then the database is checked: SQLite's
// integrity check passes and every row whose insert was acknowledged is
// there. The same again with the server killed (SIGKILL) in the middle of
// the writes and started anew.
//
//   soak [--seconds N] [--clients N]    defaults: 40 s, 300 clients; the
//                                       killed writes take a quarter of N,
//                                       at least 6 s
//
// Exits 0 when every check passes; stops by itself.
#include "messages.h"
#include "kelserver_launcher.h"
#include "machine.h"
#include "wire_client.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace kel::bench;
using Clock = std::chrono::steady_clock;

namespace {

struct Settings {
  int seconds = 40;
  int clients = 300;
};

// What one client did, for the checks.
struct Ledger {
  int client = 0;
  // Sequence numbers come from nextSequence, so any number below it was tried once, and only once,
  // by this client.
  std::vector<int> committed; // sequence numbers of acknowledged inserts
  // Sent inserts whose answer never came; each may or may not be in the table.
  std::vector<int> uncertain; // inserts whose answer never came
  int nextSequence = 1;
  // Counters for the summary that runPhase prints. They add up across both phases because the
  // ledgers are kept.
  long reads = 0, disconnects = 0, garbage = 0, refusedWrites = 0, reconnects = 0;
  // At most five messages per client are kept, so a failure that repeats cannot flood the output.
  std::vector<std::string> failures;
};

std::mutex failureLock;

// The client's number prefixes each message, which is stored only while the client has fewer than
// five.
void fail(Ledger &ledger, const std::string &what) {
  std::lock_guard<std::mutex> guard(failureLock);
  if (ledger.failures.size() < 5)
    ledger.failures.push_back("client " + std::to_string(ledger.client) + ": " + what);
}

struct Connection {
  int socket = -1;
  std::int32_t statement = 0;
  // Closing the socket and setting it to -1 can be repeated safely; runClient reconnects whenever
  // the socket is -1.
  void drop() {
    if (socket >= 0)
      ::close(socket);
    socket = -1;
  }
};

// Drops any earlier socket first. If the login or the statement creation fails, the connection is
// dropped again, so a socket below 0 always means "try again".
bool open(Connection &c, int port) {
  c.drop();
  c.socket = connectLoopback(port);
  std::int32_t value = 0;
  if (c.socket < 0 || !call(c.socket, keldbc::DBC_CONNECT, loginBody("SOAK", kUser, kPassword), &value) ||
      value != 1 || !call(c.socket, keldbc::DBC_CREATE_STM, {}, &c.statement) || c.statement <= 0) {
    c.drop();
    return false;
  }
  return true;
}

// Client 3 with sequence 7 gives INSERT INTO S(CLIENT, SEQ, PAD) VALUES(3, 7, 'soak row of client
// 3').
std::string insertText(const Ledger &l, int sequence) {
  return "INSERT INTO S(CLIENT, SEQ, PAD) VALUES(" + std::to_string(l.client) + ", " +
         std::to_string(sequence) + ", 'soak row of client " + std::to_string(l.client) + "')";
}

void write(Connection &c, Ledger &l) {
  // The sequence is used up before the send, so it is never reused, even for a refused or
  // unanswered insert.
  const int sequence = l.nextSequence++;
  std::int32_t value = 0;
  // A call that fails leaves the insert's outcome unknown; it goes on the uncertain list and the
  // connection is closed.
  if (!call(c.socket, keldbc::DBC_EXEC_DIRECT, textBody(c.statement, insertText(l, sequence)), &value)) {
    l.uncertain.push_back(sequence);
    c.drop();
  } else if (value == 1) {
    l.committed.push_back(sequence);
  } else {
    // A refused sequence goes on neither list, so read expects it not to be counted.
    ++l.refusedWrites; // busy: the insert did not happen
  }
}

// This client's rows as the server counts them must lie between the
// acknowledged inserts and those plus the unanswered ones.
void read(Connection &c, Ledger &l) {
  std::int32_t value = 0;
  Bytes payload;
  const std::string count = "SELECT COUNT(*) FROM S WHERE CLIENT EQ " + std::to_string(l.client);
  // Any failed step closes the connection without a check, because its answer cannot be trusted.
  if (!call(c.socket, keldbc::DBC_EXEC_DIRECT, textBody(c.statement, count), &value) ||
      !call(c.socket, keldbc::DBC_CURSOR_NEXT, numbersBody({c.statement}), &value) ||
      !call(c.socket, keldbc::DBC_GET_VALUE, numbersBody({c.statement, 1, 1}), &value, &payload)) {
    c.drop();
    return;
  }
  ++l.reads;
  // The checks require the value to be at least 8 bytes, with the leading type byte equal to 4,
  // which is how an INTEGER arrives.
  if (value != 1 || payload.size() < 8 || payload[0] != 4) {
    fail(l, "COUNT(*) came back without an INTEGER value");
    return;
  }
  const long rows = static_cast<std::int32_t>(
      keldbc::loadBE32(payload.data() + keldbc::valueReply::kData - keldbc::kHeaderSize));
  const long low = static_cast<long>(l.committed.size());
  // With 10 acknowledged inserts and 2 unanswered, a count from 10 to 12 passes.
  if (rows < low || rows > low + static_cast<long>(l.uncertain.size()))
    fail(l, "counts " + std::to_string(rows) + " rows, acknowledged " + std::to_string(low));
}

void vanish(Connection &c, Ledger &l, std::mt19937 &random) {
  ++l.disconnects;
  // There are three ways to vanish, each about equally likely: an insert sent and its answer never
  // read, half a request sent, or a plain close. Each one ends in drop.
  switch (random() % 3) {
  case 0: { // an insert sent, its answer never read
    const int sequence = l.nextSequence++;
    const Bytes request = wireRequest(keldbc::DBC_EXEC_DIRECT, 1, textBody(c.statement, insertText(l, sequence)));
    ::send(c.socket, request.data(), request.size(), MSG_NOSIGNAL);
    // The server may still run this insert after the close, so it is counted as uncertain.
    l.uncertain.push_back(sequence);
    break;
  }
  case 1: { // half a request
    const Bytes request = wireRequest(keldbc::DBC_EXEC_DIRECT, 1, textBody(c.statement, "SELECT 1"));
    ::send(c.socket, request.data(), request.size() / 2, MSG_NOSIGNAL);
    break;
  }
  default:
    break;
  }
  c.drop();
}

// Bytes with a wrong magic: the server must end the connection.
void garbage(Connection &c, Ledger &l, std::mt19937 &random) {
  ++l.garbage;
  // From 1 to 200 random bytes; setting the first byte to 0xFF makes the magic wrong.
  Bytes bytes(1 + random() % 200);
  for (std::uint8_t &b : bytes)
    b = static_cast<std::uint8_t>(random());
  bytes[0] = 0xFF;
  ::send(c.socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  timeval wait{5, 0};
  ::setsockopt(c.socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::uint8_t sink[256];
  const ssize_t got = ::recv(c.socket, sink, sizeof sink, 0);
  // The check passes only on an orderly close (recv returns 0) or a reset. Any data, the 5 s
  // timeout, or any other error counts as a failure.
  if (got > 0 || (got < 0 && errno != ECONNRESET))
    fail(l, "the server did not end a connection that sent garbage");
  c.drop();
}

// The port is taken by reference to runPhase's local variable, which lives until every thread is
// joined. The seed gives each client its own repeatable sequence of actions.
void runClient(Ledger &l, const int &port, Clock::time_point end, unsigned seed, bool writesOnly) {
  std::mt19937 random(seed);
  Connection c;
  while (Clock::now() < end) {
    if (c.socket < 0) {
      // A failed connect waits 50 ms and tries again; while the server is killed, clients loop
      // here until the end.
      if (!open(c, port)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      ++l.reconnects;
    }
    // Without writesOnly, the mix is 50% writes, 30% checked reads, 10% vanishing, 5% garbage and
    // 5% pauses of 0 to 49 ms.
    const auto pick = random() % 100;
    if (writesOnly || pick < 50)
      write(c, l);
    else if (pick < 80)
      read(c, l);
    else if (pick < 90)
      vanish(c, l, random);
    else if (pick < 95)
      garbage(c, l, random);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 50));
  }
  c.drop();
}

bool makeDatabase(const std::string &dataDir) {
  sqlite3 *db = nullptr;
  // The index on CLIENT serves the per-client COUNT(*) that read sends.
  const bool ok =
      sqlite3_open((dataDir + "/soak.db").c_str(), &db) == SQLITE_OK &&
      sqlite3_exec(db,
                   "PRAGMA journal_mode = WAL;"
                   "CREATE TABLE S(ID INTEGER PRIMARY KEY, CLIENT INTEGER, SEQ INTEGER, PAD VARCHAR(50));"
                   "CREATE INDEX S_CLIENT ON S(CLIENT);",
                   nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// SQLite's own check, and every acknowledged row present, read straight
// from the file (the server stopped).
bool checkDatabase(const std::string &dataDir, const std::vector<Ledger> &ledgers, const char *when) {
  sqlite3 *db = nullptr;
  sqlite3_stmt *statement = nullptr;
  std::string integrity = "?";
  // Duplicate (client, sequence) pairs collapse into one entry.
  std::set<std::pair<int, int>> rows;
  if (sqlite3_open_v2((dataDir + "/soak.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    integrity = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT CLIENT, SEQ FROM S", -1, &statement, nullptr) == SQLITE_OK)
    while (sqlite3_step(statement) == SQLITE_ROW)
      rows.emplace(sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1));
  sqlite3_finalize(statement);
  sqlite3_close(db);

  long committed = 0, missing = 0, unknown = 0;
  for (const Ledger &l : ledgers) {
    committed += static_cast<long>(l.committed.size());
    for (int sequence : l.committed)
      missing += rows.count({l.client, sequence}) == 0;
  }
  for (const auto &[client, sequence] : rows) {
    // A row is unknown when its client is out of range or its sequence was never handed out; for a
    // client whose nextSequence is 15, sequence 14 is known and 15 is not.
    const bool known = client >= 0 && client < static_cast<int>(ledgers.size()) &&
                       sequence > 0 && sequence < ledgers[static_cast<std::size_t>(client)].nextSequence;
    unknown += !known;
  }
  std::printf("   %s: integrity_check %s; %zu rows; %ld acknowledged inserts, %ld of them missing; "
              "%ld rows nobody inserted\n", when, integrity.c_str(), rows.size(), committed, missing, unknown);
  // Uncertain inserts may be present or absent; only acknowledged rows that are missing, and rows
  // nobody inserted, fail the check.
  return integrity == "ok" && missing == 0 && unknown == 0;
}

// Runs the clients until end; killAfter > 0 kills the server that many
// seconds in.
bool runPhase(KelServer &server, std::vector<Ledger> &ledgers, int seconds, double killAfter,
              bool writesOnly) {
  // Every thread shares one deadline. The seed depends on the client and on the length of the
  // phase.
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  const int port = server.port();
  std::vector<std::thread> threads;
  for (Ledger &l : ledgers)
    threads.emplace_back(runClient, std::ref(l), std::cref(port), end,
                         static_cast<unsigned>(l.client * 7919 + seconds), writesOnly);
  if (killAfter > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(killAfter));
    // The kill comes while the client threads are still writing; they keep failing to reconnect
    // until the deadline passes.
    server.stop(SIGKILL);
    std::printf("   server killed %.1f s into the writes\n", killAfter);
  }
  for (std::thread &t : threads)
    t.join();
  bool ok = true;
  long writes = 0, uncertain = 0, reads = 0, disconnects = 0, garbage = 0, refused = 0;
  for (const Ledger &l : ledgers) {
    writes += static_cast<long>(l.committed.size());
    uncertain += static_cast<long>(l.uncertain.size());
    reads += l.reads;
    disconnects += l.disconnects;
    garbage += l.garbage;
    refused += l.refusedWrites;
    for (const std::string &f : l.failures) {
      std::printf("   FAILED %s\n", f.c_str());
      ok = false;
    }
  }
  // The totals cover every phase so far, because the ledgers carry over from the first phase to
  // the second.
  std::printf("   %zu clients, totals so far: %ld acknowledged inserts (%ld refused as busy, %ld unanswered), %ld "
              "checked reads, %ld abrupt disconnects, %ld garbage sends\n",
              ledgers.size(), writes, refused, uncertain, reads, disconnects, garbage);
  return ok;
}

// A stop by SIGTERM must end the server normally, with status 0 (a
// sanitizer build exits otherwise when it has found something).
bool stoppedCleanly(KelServer &server, const std::string &dataDir) {
  // The exit status is read only after the stop; any status other than a normal exit with 0 prints
  // the last 30 lines of the server's log.
  const bool ended = server.stop(SIGTERM);
  const int status = server.exitStatus();
  if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return true;
  std::printf("   FAILED: the server did not stop cleanly (status %d); the end of its log:\n", status);
  const std::string command = "tail -n 30 '" + dataDir + "/log'";
  [[maybe_unused]] const int ignored = std::system(command.c_str());
  return false;
}

} // namespace

int main(int argc, char **argv) {
  Settings settings;
  // Options are read in pairs. The seconds are kept at 5 or more and the clients from 1 to 900.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0)
      settings.seconds = std::max(5, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--clients") == 0)
      settings.clients = std::max(1, std::min(900, std::atoi(argv[i + 1])));
  }
  std::signal(SIGPIPE, SIG_IGN);
  raiseFileLimit();
  std::printf("== soak: %d clients for %d s, then writes with a SIGKILL\n   %s\n", settings.clients,
              settings.seconds, machineLine().c_str());
  const std::string dataDir = makeDataDir();
  if (dataDir.empty() || !makeDatabase(dataDir)) {
    std::printf("   cannot make the database\n");
    return 1;
  }
  // The extra 50 connections leave room for connections that have vanished but may not yet be
  // closed on the server side, and for the probe login.
  const std::vector<std::string> options = {"--max-connections", std::to_string(settings.clients + 50),
                                            "--request-timeout", "2"};
  std::vector<Ledger> ledgers(static_cast<std::size_t>(settings.clients));
  for (std::size_t i = 0; i < ledgers.size(); ++i)
    ledgers[i].client = static_cast<int>(i);

  KelServer server;
  // Each later step comes before "&& ok", so it still runs after an earlier failure; only the
  // first phase is skipped when the server did not start.
  bool ok = server.start(dataDir, options);
  ok = ok && runPhase(server, ledgers, settings.seconds, 0, false);
  ok = stoppedCleanly(server, dataDir) && ok;
  ok = checkDatabase(dataDir, ledgers, "after the mixed load") && ok;

  // Writes only, the server killed somewhere in the middle, then started
  // again on the same files.
  const int killSeconds = std::max(6, settings.seconds / 4);
  std::mt19937 random(static_cast<unsigned>(settings.seconds));
  // With the default 40 s, killSeconds is max(6, 10) = 10, and the kill falls between 2 s and
  // about 7.99 s. The seed depends only on --seconds, so a given setting repeats the same moment.
  const double killAfter = 2 + static_cast<double>(random() % 1000) / 1000.0 * (killSeconds - 4);
  ok = server.start(dataDir, options) && ok;
  ok = runPhase(server, ledgers, killSeconds, killAfter, true) && ok;
  const bool restarted = server.start(dataDir, options);
  std::int32_t value = 0;
  // A single login on the restarted server shows that it serves again after the kill.
  const int probe = restarted ? connectLoopback(server.port()) : -1;
  const bool answers = probe >= 0 &&
                       call(probe, keldbc::DBC_CONNECT, loginBody("SOAK", kUser, kPassword), &value) && value == 1;
  if (probe >= 0)
    ::close(probe);
  std::printf("   restarted after the kill: %s\n", answers ? "serves logins again" : "DOES NOT SERVE");
  ok = restarted && answers && stoppedCleanly(server, dataDir) && ok;
  ok = checkDatabase(dataDir, ledgers, "after the kill and restart") && ok;

  std::printf("   soak %s\n", ok ? "passed" : "FAILED");
  // The directory is kept on failure so that the database and the log can be inspected.
  if (ok)
    removeDataDir(dataDir);
  else
    std::printf("   data directory kept: %s\n", dataDir.c_str());
  return ok ? 0 : 1;
}
