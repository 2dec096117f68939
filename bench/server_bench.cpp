// server_bench.cpp - the reference server under the client library and
// under many connections:
//   2. values per second fetched with KelDBC_GetValue from a 100,000-row
//      table, against baseline (b)'s ping-pong rate for the same message
//      sizes and against reading the table with SQLite in-process;
//   4. 1, 16, 256 and 1,000 concurrent clients: throughput, median and 99th
//      percentile round trip, resident memory per idle connection.
//
//   server_bench [values|scale] [--plot-data FILE]
//                    one group or both; FILE gets the scale figures as columns
#include "keldbc.h"
#include "kelserver_launcher.h"
#include "machine.h"
#include "ping_pong.h"
#include "responder.h"
#include "stats.h"
#include "wire_client.h"

#include "messages.h"

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kel::bench;
using Clock = std::chrono::steady_clock;

namespace {

// Every rate covers this many rows at most; section 2 reads all of them when pinned and a
// twentieth (5,000 rows, 20,000 values) when unpinned.
constexpr int kRows = 100000;
constexpr int kColumns = 4;
constexpr int kRuns = 5;
const char *const kSelect = "SELECT A, B, C, D FROM T";

// Seconds elapsed on the steady clock, as a fraction, so a rate is a count divided by this value.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds bench.db with T, a 100,000-row table holding one INTEGER, VARCHAR, DOUBLE and DATE per
// row, and U, a single-row table that the scale clients read. All T inserts share one transaction
// opened by the BEGIN below, and ok turns false at the first step that fails.
bool makeTable(const std::string &dataDir) {
  sqlite3 *db = nullptr;
  if (sqlite3_open((dataDir + "/bench.db").c_str(), &db) != SQLITE_OK)
    return false;
  bool ok = sqlite3_exec(db,
                         "PRAGMA journal_mode = WAL;"
                         "CREATE TABLE T(A INTEGER PRIMARY KEY, B VARCHAR(20), C DOUBLE, D DATE);"
                         "CREATE TABLE U(A INTEGER PRIMARY KEY, B VARCHAR(20));"
                         "INSERT INTO U VALUES(1, 'the only row');"
                         "BEGIN;",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt *insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO T VALUES(?, ?, ?, ?)", -1, &insert, nullptr) == SQLITE_OK;
  // The loop stops at the first failed step or reset; the finalize and close below still run in
  // that case.
  for (int i = 1; ok && i <= kRows; ++i) {
    char text[24], date[16];
    std::snprintf(text, sizeof text, "row %d", i);
    // Row 100 gets the date 2000-05-17: 100 % 100 = 0, 100 % 12 + 1 = 5, 100 % 28 + 1 = 17. Row 1
    // gets 2001-02-02 and the text "row 1".
    std::snprintf(date, sizeof date, "20%02d-%02d-%02d", i % 100, i % 12 + 1, i % 28 + 1);
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_text(insert, 2, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 3, i * 0.5);
    sqlite3_bind_text(insert, 4, date, -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Values per second through the server, over the first rows of the table.
double libraryRate(const KelServer &server, int rows) {
  // Each call connects and executes the SELECT again, so every run starts with a fresh cursor at
  // the top of T; when the connect, the statement creation or the execution fails, the rate is 0.
  KelDBC_Init(nullptr);
  KelDBC_Handle h = KelDBC_Connect(server.server().c_str(), 0, "BENCH", "here", kUser, kPassword, 0);
  const std::int32_t statement = h ? KelDBC_CreateStm(h) : 0;
  if (statement == 0 || !KelDBC_ExecDirect(h, statement, kSelect)) {
    KelDBC_Stop();
    return 0;
  }
  char value[256];
  std::int32_t type = 0;
  long values = 0;
  const Clock::time_point start = Clock::now();
  // One KelDBC_CursorNext per row, then a KelDBC_GetValue for each of its four columns. The loop
  // ends once rows * 4 values have succeeded or the cursor returns 0 or less. A failed GetValue
  // still uses up its time but is not counted as a value.
  for (std::int32_t row; values < static_cast<long>(rows) * kColumns &&
                         (row = KelDBC_CursorNext(h, statement)) > 0;)
    for (std::int32_t column = 1; column <= kColumns; ++column)
      values += KelDBC_GetValue(h, statement, row, column, &type, value) == 1;
  const double seconds = secondsSince(start);
  KelDBC_Stop();
  return static_cast<double>(values) / seconds;
}

double sqliteRate(const std::string &dataDir) {
  sqlite3 *db = nullptr;
  sqlite3_stmt *select = nullptr;
  // The server may still be closing the last session's connection, which
  // holds the database for a moment: wait for it rather than read nothing.
  if (sqlite3_open_v2((dataDir + "/bench.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_busy_timeout(db, 5000) != SQLITE_OK ||
      sqlite3_prepare_v2(db, kSelect, -1, &select, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return 0;
  }
  long values = 0;
  // The reading loop below adds up integers, string lengths and doubles, so every column is really
  // fetched; a sum of 0 means no row came back, and the rate is then reported as 0.
  std::size_t bytes = 0; // read, so that nothing is optimised away
  const Clock::time_point start = Clock::now();
  while (sqlite3_step(select) == SQLITE_ROW) {
    bytes += static_cast<std::size_t>(sqlite3_column_int(select, 0));
    bytes += std::strlen(reinterpret_cast<const char *>(sqlite3_column_text(select, 1)));
    bytes += static_cast<std::size_t>(sqlite3_column_double(select, 2));
    bytes += std::strlen(reinterpret_cast<const char *>(sqlite3_column_text(select, 3)));
    values += kColumns;
  }
  const double seconds = secondsSince(start);
  sqlite3_finalize(select);
  sqlite3_close(db);
  return bytes > 0 ? static_cast<double>(values) / seconds : 0;
}

// Baseline (b)'s round trips per second with a GET_VALUE request and a
// 24-byte reply (the size of most of the table's value replies).
double protocolRate() {
  // A responder value text of 7 characters gives a 24-byte reply: 983 characters produce 1000
  // bytes, so the data begins at byte 16, and 16 + 7 + 1 = 24.
  Responder responder = startResponder(7);
  const int s = connectTo(responder.port);
  const auto request = wireRequest(keldbc::DBC_GET_VALUE, 20);
  std::uint8_t reply[keldbc::kMaxReplySize];
  constexpr int kCalls = 50000;
  // The 5,000 warm-up trips (a tenth of kCalls) are not timed. Only trips that succeed add to the
  // rate.
  for (int i = 0; i < kCalls / 10; ++i)
    protocolRoundTrip(s, request, reply);
  const Clock::time_point start = Clock::now();
  int ok = 0;
  for (int i = 0; i < kCalls; ++i)
    ok += protocolRoundTrip(s, request, reply);
  const double seconds = secondsSince(start);
  ::close(s);
  stopResponder(responder);
  return ok / seconds;
}

// Prints section 2 twice, first with every process pinned to CPU 0 and then unpinned. Each time it
// starts one kelserver and gives the median of five interleaved runs for each of the three rates.
void valuesThroughServer(const std::string &dataDir) {
  std::printf("== 2. Values per second through kelserver (%d-row table, %d columns: INTEGER, "
              "VARCHAR, DOUBLE, DATE)\n", kRows, kColumns);
  std::printf("   %s\n", machineLine().c_str());
  std::printf("   one KelDBC_CursorNext per row and one KelDBC_GetValue per value, so at most %d of "
              "every %d round trips carry a value\n", kColumns, kColumns + 1);
  std::printf("   %-9s %12s %12s %12s %9s %11s\n", "CPUs", "(b) trips/s", "library v/s", "SQLite v/s",
              "lib/(b)", "lib/SQLite");
  for (const bool pinned : {true, false}) {
    // The pinning is set before the server and the responders start, because the child processes
    // inherit it.
    pinToCpu(pinned ? 0 : -1); // the server and the responder inherit it
    KelServer server;
    if (!server.start(dataDir)) {
      std::printf("   kelserver did not start\n");
      return;
    }
    const int rows = pinned ? kRows : kRows / 20;
    std::vector<double> b, lib, direct;
    // The three rates take turns within each run, so a change of load falls on all of them alike.
    for (int run = 0; run < kRuns; ++run) {
      b.push_back(protocolRate());
      lib.push_back(libraryRate(server, rows));
      direct.push_back(sqliteRate(dataDir));
    }
    std::printf("   %-9s %12.0f %12.0f %12.0f %9.3f %11.5f   (%d rows per run)\n", pinned ? "one" : "any",
                median(b), median(lib), median(direct), median(lib) / median(b),
                median(lib) / median(direct), rows);
  }
  pinToCpu(-1);
}

// ---- 4. Scale ----------------------------------------------------------------

struct Client {
  // A nonblocking epoll client: one socket, the statement whose cursor stands on U's row, and the
  // time its outstanding request was sent.
  int socket = -1;
  std::int32_t statement = 0;
  Bytes pending; // received bytes of the reply being read
  Clock::time_point sent;
};

// Logs in, opens a cursor on the one-row table and stands on its row.
bool prepareClient(Client &c, int port) {
  // The calls run in order and stop at the first that fails: login, statement creation, SELECT on
  // U, then one cursor step. Each one must return 1, or a positive statement number.
  c.socket = connectLoopback(port);
  std::int32_t value = 0;
  return c.socket >= 0 && call(c.socket, keldbc::DBC_CONNECT, loginBody("BENCH", kUser, kPassword), &value) &&
         value == 1 && call(c.socket, keldbc::DBC_CREATE_STM, {}, &c.statement) && c.statement > 0 &&
         call(c.socket, keldbc::DBC_EXEC_DIRECT, textBody(c.statement, "SELECT A, B FROM U"), &value) &&
         value == 1 && call(c.socket, keldbc::DBC_CURSOR_NEXT, numbersBody({c.statement}), &value) &&
         value == 1;
}

struct ScaleFigures {
  int clients = 0;
  // The figure fields stay 0 when the server does not start or a client cannot log in.
  double perSecond = 0, medianUs = 0, p99Us = 0, kibPerIdle = 0;
};

// The send time is taken before the send, so each round trip includes the send as well. The body
// carries the statement followed by 1 and 2.
bool sendValueRequest(Client &c) {
  const Bytes request = wireRequest(keldbc::DBC_GET_VALUE, 1, numbersBody({c.statement, 1, 2}));
  c.sent = Clock::now();
  return ::send(c.socket, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
}

// Every client keeps one GET_VALUE outstanding for seconds; the round
// trips in microseconds.
std::vector<double> drive(std::vector<Client> &clients, double seconds) {
  // The client index is stored in the event data, so a ready event leads straight back to its
  // Client.
  const int poller = ::epoll_create1(EPOLL_CLOEXEC);
  for (std::size_t i = 0; i < clients.size(); ++i) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = i;
    ::epoll_ctl(poller, EPOLL_CTL_ADD, clients[i].socket, &event);
    // Gives each client exactly one outstanding request before the clock starts.
    sendValueRequest(clients[i]);
  }
  std::vector<double> trips;
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(seconds));
  std::vector<epoll_event> events(clients.size());
  std::uint8_t chunk[4096];
  while (Clock::now() < end) {
    // The 100 ms timeout lets the deadline be checked even when no replies arrive.
    const int ready = ::epoll_wait(poller, events.data(), static_cast<int>(events.size()), 100);
    for (int e = 0; e < ready; ++e) {
      Client &c = clients[events[e].data.u64];
      // A recv of 0 bytes or an error is skipped; that client sends nothing more for the rest of
      // this drive.
      const ssize_t got = ::recv(c.socket, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got <= 0)
        continue;
      c.pending.insert(c.pending.end(), chunk, chunk + got);
      // One chunk can hold several messages, or only part of one. The loop removes each complete
      // message; the rest stays in pending. For example, with 30 bytes pending and a first message
      // of 24 bytes, 24 are removed and 6 wait for more. A length below the 12-byte minimum stops
      // the loop.
      for (std::size_t length; (length = wireLength(c.pending.data(), c.pending.size())) >= 12 &&
                               c.pending.size() >= length;) {
        // Only a final reply completes a round trip and triggers the next request; any other
        // message is dropped without being timed.
        const bool final = isFinalReply(c.pending.data());
        c.pending.erase(c.pending.begin(), c.pending.begin() + static_cast<long>(length));
        if (final) {
          trips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - c.sent).count());
          sendValueRequest(c);
        }
      }
    }
  }
  ::close(poller);
  // When the deadline passes, every client still has one request unanswered; scaleRun drains these
  // before it drives again.
  return trips;
}

// Starts a fresh server that accepts up to 1,100 connections, which is above the 1,000 clients of
// the largest run. It measures the server's resident memory before and after the idle logins, then
// times 3 s of closed-loop GET_VALUE requests.
ScaleFigures scaleRun(const std::string &dataDir, int count) {
  ScaleFigures f;
  f.clients = count;
  KelServer server;
  if (!server.start(dataDir, {"--max-connections", "1100", "--max-statements", "4"}))
    return f;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The 200 ms pause lets the server settle, so its startup does not count toward the
  // per-connection memory.
  const long rssBefore = residentKiB(server.pid());
  std::vector<Client> clients(static_cast<std::size_t>(count));
  for (Client &c : clients)
    if (!prepareClient(c, server.port())) {
      std::printf("   a client could not log in\n");
      return f;
    }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long rssIdle = residentKiB(server.pid());
  // For example, 1,000 clients and 20,000 KiB of growth give 20 KiB per idle connection.
  f.kibPerIdle = static_cast<double>(rssIdle - rssBefore) / count;
  drive(clients, 0.5); // warm-up
  // Replies left over from the warm-up must not reach the timed drive: a late one would count as
  // the final reply to a fresh request, record a short trip, and send a second request.
  for (Client &c : clients)
    c.pending.clear();
  // Let the warm-up's last replies arrive, and drop them.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::uint8_t sink[4096];
  for (Client &c : clients)
    while (::recv(c.socket, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
  constexpr double kSeconds = 3;
  const std::vector<double> trips = drive(clients, kSeconds);
  // Each client has one request outstanding at a time, so this rate is close to clients divided by
  // the mean round trip.
  f.perSecond = static_cast<double>(trips.size()) / kSeconds;
  f.medianUs = median(trips);
  f.p99Us = percentile(trips, 0.99);
  for (Client &c : clients)
    ::close(c.socket);
  server.stop(SIGTERM);
  return f;
}

void serverScale(const std::string &dataDir, const char *plotFile) {
  std::printf("== 4. kelserver scale: concurrent clients, each with one KelDBC_GetValue-sized request "
              "outstanding (protocol driven from one epoll thread), 3 s each, CPUs unpinned\n");
  std::printf("   %s\n", machineLine().c_str());
  std::printf("   %8s %14s %12s %12s %18s\n", "clients", "round trips/s", "median us", "p99 us",
              "RSS/idle conn KiB");
  // Raises this process's file limit so that the 1,000 client sockets of the largest run can be
  // opened.
  raiseFileLimit();
  std::vector<ScaleFigures> all;
  for (const int count : {1, 16, 256, 1000}) {
    const ScaleFigures f = scaleRun(dataDir, count);
    all.push_back(f);
    std::printf("   %8d %14.0f %12.1f %12.1f %18.1f\n", f.clients, f.perSecond, f.medianUs, f.p99Us,
                f.kibPerIdle);
  }
  // One tab-separated line is written per client count, in the same order as the table printed
  // above.
  if (plotFile != nullptr) {
    std::ofstream out(plotFile);
    out << "clients\tround_trips_per_s\tmedian_us\tp99_us\trss_kib_per_idle\n";
    for (const ScaleFigures &f : all)
      out << f.clients << '\t' << f.perSecond << '\t' << f.medianUs << '\t' << f.p99Us << '\t'
          << f.kibPerIdle << '\n';
  }
}

} // namespace

// The words "values" and "scale" each switch the other group off, so giving both runs neither. A
// --plot-data with no file name after it is ignored.
int main(int argc, char **argv) {
  bool values = true, scale = true;
  const char *plotFile = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "values") == 0)
      scale = false;
    else if (std::strcmp(argv[i], "scale") == 0)
      values = false;
    else if (std::strcmp(argv[i], "--plot-data") == 0 && i + 1 < argc)
      plotFile = argv[++i];
  }
  // A send to a connection the server has closed then returns an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string dataDir = makeDataDir();
  // Both groups read the same table, which is built once here; the directory is removed only after
  // they finish.
  if (dataDir.empty() || !makeTable(dataDir)) {
    std::printf("cannot make the data directory and its table\n");
    return 1;
  }
  if (values)
    valuesThroughServer(dataDir);
  if (scale)
    serverScale(dataDir, plotFile);
  removeDataDir(dataDir);
  return 0;
}
