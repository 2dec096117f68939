// gateway_bench.cpp - kelserver on its two backends against libpq reading
// the same table from PostgreSQL directly:
//   6a. values per second of a 100,000-row table of five mixed columns,
//       fetched with KelDBC_CursorNext and KelDBC_GetValue through kelserver
//       on SQLite and through kelserver on PostgreSQL, against libpq
//       (PQexec, and single-row mode) touching every value with PQgetvalue;
//   6b. kelserver's resident memory with 1,000 idle logged-in sessions on
//       each backend (and PostgreSQL's own memory for them).
//
//   gateway_bench [--state FILE] [--rows N] [--runs N] [--sessions N] [--keep]
//     --state FILE  use the cluster that scripts/postgres-cluster.sh start
//                   FILE started, dropping and making again its database
//                   "bench" and role "u" (default: start a cluster of its
//                   own and stop it at the end)
//     --rows, --runs, --sessions  smaller counts for a quick check
//     --keep        leave the data directory with kelserver's log behind
#include "keldbc.h"
#include "kelserver_launcher.h"
#include "machine.h"
#include "postgres_cluster.h"
#include "stats.h"
#include "wire_client.h"

#include "messages.h"
#include "sql_types.h"

#include <libpq-fe.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kel::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kColumns = 5;
constexpr const char *kDatabase = "bench";
const char *const kSelect = "SELECT A, B, C, D, E FROM T";
const char *const kSqliteTable =
    "CREATE TABLE T(A INTEGER PRIMARY KEY, B DOUBLE, C VARCHAR(20), D DATE, E NUMERIC(10,2))";
const char *const kPostgresTable = "CREATE TABLE T(A INTEGER PRIMARY KEY, B DOUBLE PRECISION, "
                                   "C VARCHAR(20), D DATE, E NUMERIC(10,2))";

struct Counts {
  int rows = 100000;
  int runs = 3;
  int sessions = 1000;
  bool keep = false;
};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Connection connectPostgres(const std::string &conninfo) {
  Connection c(PQconnectdb(conninfo.c_str()), &PQfinish);
  if (PQstatus(c.get()) != CONNECTION_OK) {
    std::printf("   PostgreSQL: %s", PQerrorMessage(c.get()));
    c.reset();
  }
  return c;
}

bool postgresExec(PGconn *c, const std::string &sql) {
  Result r(PQexec(c, sql.c_str()), &PQclear);
  if (PQresultStatus(r.get()) == PGRES_COMMAND_OK || PQresultStatus(r.get()) == PGRES_TUPLES_OK)
    return true;
  std::printf("   PostgreSQL: %s", PQresultErrorMessage(r.get()));
  return false;
}

// The role's own connection string: the loopback port, password checked.
std::string roleConninfo(const kel::test::PostgresCluster &cluster) {
  return cluster.conninfo + " user=" + kUser + " password=" + kPassword + " dbname=" + kDatabase;
}

// ---- The table ------------------------------------------------------------

// INSERT statements of at most 4,000 characters that fill T with rows 1 to
// rows: the same text for both backends, so both hold the same values.
std::vector<std::string> insertStatements(int rows) {
  std::vector<std::string> statements;
  std::string statement;
  for (int i = 1; i <= rows; ++i) {
    char row[128];
    std::snprintf(row, sizeof row, "(%d,%.2f,'row %d','%04d-%02d-%02d',%d.%02d)", i, i * 0.25, i,
                  2000 + i % 25, i % 12 + 1, i % 28 + 1, i * 37 % 100000 / 100, i * 37 % 100);
    if (!statement.empty() && statement.size() + std::strlen(row) + 1 > 4000) {
      statements.push_back(statement);
      statement.clear();
    }
    statement += statement.empty() ? std::string("INSERT INTO T VALUES") + row : std::string(",") + row;
  }
  if (!statement.empty())
    statements.push_back(statement);
  return statements;
}

void printKelErrors(const char *what) {
  char state[6], message[512];
  std::int32_t native = 0;
  while (KelDBC_GetError(state, message, sizeof message, &native) > 0)
    std::printf("   %s: %s %s (%d)\n", what, state, message, native);
}

// Creates the SQLite database through kelserver itself and fills T.
bool loadThroughServer(const KelServer &server, const std::vector<std::string> &inserts) {
  KelDBC_Handle h = KelDBC_Connect(server.server().c_str(), 0, kDatabase, "here", kUser, kPassword, 1);
  const std::int32_t statement = h ? KelDBC_CreateStm(h) : 0;
  bool ok = statement > 0 && KelDBC_ExecDirect(h, statement, kSqliteTable) == 1;
  for (std::size_t i = 0; ok && i < inserts.size(); ++i)
    ok = KelDBC_ExecDirect(h, statement, inserts[i].c_str()) == 1;
  if (!ok)
    printKelErrors("loading through kelserver");
  if (h)
    KelDBC_Disconnect(h);
  return ok;
}

// The role and its database (made afresh: a caller's cluster may hold them
// from an earlier run), then T filled over the role's own connection.
bool loadPostgres(const kel::test::PostgresCluster &cluster, bool fresh,
                  const std::vector<std::string> &inserts) {
  const std::string setup[] = {
      fresh ? "" : std::string("DROP DATABASE IF EXISTS ") + kDatabase,
      fresh ? "" : std::string("DROP ROLE IF EXISTS ") + kUser,
      std::string("CREATE ROLE ") + kUser + " LOGIN PASSWORD " + kel::test::sqlLiteral(kPassword),
      std::string("CREATE DATABASE ") + kDatabase + " OWNER " + kUser,
  };
  for (const std::string &command : setup) {
    std::string error;
    if (!command.empty() && !kel::test::adminExec(cluster, "", command, &error)) {
      std::printf("   PostgreSQL set-up: %s", error.c_str());
      return false;
    }
  }
  Connection c = connectPostgres(roleConninfo(cluster));
  bool ok = c && postgresExec(c.get(), "BEGIN") && postgresExec(c.get(), kPostgresTable);
  for (std::size_t i = 0; ok && i < inserts.size(); ++i)
    ok = postgresExec(c.get(), inserts[i]);
  return ok && postgresExec(c.get(), "COMMIT") && postgresExec(c.get(), "VACUUM ANALYZE T");
}

// ---- Reading it -----------------------------------------------------------

struct Reading {
  long values = 0;
  double seconds = 0;
  std::int32_t types[kColumns] = {}; // the first row's type codes (kelserver)
  std::uint64_t digest = 0;           // of every value's type and bytes (kelserver)
  double firstRowSeconds = 0;         // from the query to the first row in hand
  double rate() const { return seconds > 0 ? static_cast<double>(values) / seconds : 0; }
};

// Folds a value in host form, as KelDBC_GetValue stored it, into digest.
std::uint64_t fold(std::uint64_t digest, std::int32_t type, const char *value) {
  const std::size_t width = keldbc::sqltype::valueWidth(type);
  const std::size_t size = width > 0 ? width : std::strlen(value);
  digest = (digest ^ static_cast<std::uint8_t>(type)) * 1099511628211u;
  for (std::size_t i = 0; i < size; ++i)
    digest = (digest ^ static_cast<std::uint8_t>(value[i])) * 1099511628211u;
  return digest;
}

// Every value of T through kelserver, timed from the statement's execution
// to the last value.
Reading readThroughServer(KelDBC_Handle h) {
  Reading reading;
  const std::int32_t statement = KelDBC_CreateStm(h);
  char value[256];
  std::int32_t type = 0;
  std::uint64_t digest = 14695981039346656037u;
  const Clock::time_point start = Clock::now();
  if (statement <= 0 || KelDBC_ExecDirect(h, statement, kSelect) != 1) {
    printKelErrors("reading through kelserver");
    return reading;
  }
  for (std::int32_t row; (row = KelDBC_CursorNext(h, statement)) > 0;) {
    if (reading.firstRowSeconds == 0)
      reading.firstRowSeconds = secondsSince(start);
    for (std::int32_t column = 1; column <= kColumns; ++column) {
      if (KelDBC_GetValue(h, statement, row, column, &type, value) != 1)
        continue;
      digest = fold(digest, type, value);
      if (++reading.values <= kColumns)
        reading.types[column - 1] = type;
    }
  }
  reading.seconds = secondsSince(start);
  reading.digest = digest;
  printKelErrors("reading through kelserver");
  KelDBC_DeleteStm(h, statement);
  return reading;
}

// Touches a value the way a caller would: its text is read to its end.
std::size_t touch(const PGresult *r, int row, int column) {
  return std::strlen(PQgetvalue(r, row, column));
}

Reading readWithPQexec(PGconn *c) {
  Reading reading;
  std::size_t bytes = 0;
  const Clock::time_point start = Clock::now();
  Result r(PQexec(c, kSelect), &PQclear);
  if (PQresultStatus(r.get()) == PGRES_TUPLES_OK) {
    reading.firstRowSeconds = secondsSince(start);
    const int rows = PQntuples(r.get()), columns = PQnfields(r.get());
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column)
        bytes += touch(r.get(), row, column);
    reading.values = static_cast<long>(rows) * columns;
  }
  r.reset();
  reading.seconds = secondsSince(start);
  if (bytes == 0)
    reading.values = 0;
  return reading;
}

Reading readInSingleRowMode(PGconn *c) {
  Reading reading;
  std::size_t bytes = 0;
  const Clock::time_point start = Clock::now();
  if (PQsendQuery(c, kSelect) != 1 || PQsetSingleRowMode(c) != 1)
    return reading;
  for (PGresult *r; (r = PQgetResult(c)) != nullptr; PQclear(r))
    if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
      if (reading.firstRowSeconds == 0)
        reading.firstRowSeconds = secondsSince(start);
      for (int column = 0; column < PQnfields(r); ++column)
        bytes += touch(r, 0, column);
      reading.values += PQnfields(r);
    }
  reading.seconds = secondsSince(start);
  if (bytes == 0)
    reading.values = 0;
  return reading;
}

std::string typeList(const Reading &reading) {
  std::string list;
  for (std::int32_t type : reading.types)
    list += (list.empty() ? "" : ", ") + std::to_string(type);
  return list;
}

// gateway: null when kelserver could not start in front of PostgreSQL; its
// route is then left out. True when every route read every value.
bool valuesPerSecond(const KelServer &sqlite, const KelServer *gateway,
                     const kel::test::PostgresCluster &cluster, const Counts &counts) {
  std::printf("== 6a. Values per second: kelserver on SQLite, kelserver on PostgreSQL, libpq "
              "directly (%d-row table, %d columns: INTEGER, DOUBLE, VARCHAR, DATE, NUMERIC(10,2))\n",
              counts.rows, kColumns);
  std::printf("   %s\n", machineLine().c_str());
  std::printf("   kelserver: the client library, one KelDBC_CursorNext per row and one "
              "KelDBC_GetValue per value; libpq: every value read with PQgetvalue; all timed "
              "from the query to the last value; median of %d interleaved runs\n", counts.runs);
  KelDBC_Init(nullptr);
  KelDBC_Handle onSqlite = KelDBC_Connect(sqlite.server().c_str(), 0, kDatabase, "here", kUser,
                                          kPassword, 0);
  KelDBC_Handle onPostgres = gateway ? KelDBC_Connect(gateway->server().c_str(), 0, kDatabase,
                                                      "here", kUser, kPassword, 0)
                                    : nullptr;
  printKelErrors("logging in to kelserver");
  Connection direct = connectPostgres(roleConninfo(cluster));
  if (onSqlite == nullptr || (gateway && onPostgres == nullptr) || !direct) {
    std::printf("   a route could not connect\n");
    KelDBC_Stop();
    return false;
  }
  const pid_t servers[2] = {sqlite.pid(), gateway ? gateway->pid() : -1};
  long rssBefore[2] = {-1, -1}, peakAfter[2] = {-1, -1};
  for (int i = 0; i < 2; ++i)
    rssBefore[i] = servers[i] > 0 ? residentKiB(servers[i]) : -1;
  // An unrecorded first pass of every route, so that none pays for caches
  // and pages the others then find warm.
  readThroughServer(onSqlite);
  if (onPostgres)
    readThroughServer(onPostgres);
  readWithPQexec(direct.get());
  readInSingleRowMode(direct.get());

  std::vector<double> rates[4], firstRow[4];
  Reading last[4];
  for (int run = 0; run < counts.runs; ++run) {
    last[0] = readThroughServer(onSqlite);
    if (onPostgres)
      last[1] = readThroughServer(onPostgres);
    last[2] = readWithPQexec(direct.get());
    last[3] = readInSingleRowMode(direct.get());
    for (int route = 0; route < 4; ++route) {
      rates[route].push_back(last[route].rate());
      firstRow[route].push_back(last[route].firstRowSeconds * 1000);
    }
  }
  KelDBC_Stop();
  for (int i = 0; i < 2; ++i)
    peakAfter[i] = servers[i] > 0 ? peakResidentKiB(servers[i]) : -1;

  const long expected = static_cast<long>(counts.rows) * kColumns;
  const char *names[4] = {"kelserver on SQLite", "kelserver on PostgreSQL", "libpq PQexec (baseline)",
                          "libpq single-row mode"};
  const double baseline = median(rates[2]);
  bool complete = onPostgres != nullptr;
  std::printf("   %-26s %12s %9s %14s %12s\n", "route", "values/s", "ratio", "ms to 1st row",
              "values read");
  for (int route = 0; route < 4; ++route) {
    if (route == 1 && onPostgres == nullptr) {
      std::printf("   %-26s (kelserver did not start in front of PostgreSQL)\n", names[route]);
      continue;
    }
    std::printf("   %-26s %12.0f %9.5f %14.2f %12ld", names[route], median(rates[route]),
                baseline > 0 ? median(rates[route]) / baseline : 0, median(firstRow[route]),
                last[route].values);
    complete = complete && last[route].values == expected;
    if (last[route].values != expected)
      std::printf("   (expected %ld)", expected);
    if (route < 2)
      std::printf("   type codes %s; kelserver VmRSS %ld KiB before the reads, peak %ld KiB",
                  typeList(last[route]).c_str(), rssBefore[route], peakAfter[route]);
    std::printf("\n");
  }
  if (onPostgres && median(rates[0]) > 0)
    std::printf("   kelserver on PostgreSQL / kelserver on SQLite: %.3f; the same values and type "
                "codes from both: %s\n",
                median(rates[1]) / median(rates[0]), last[0].digest == last[1].digest ? "yes" : "NO");
  return complete;
}

// ---- Idle sessions ----------------------------------------------------------

// The postmaster's process id from its pid file; -1 when unreadable.
pid_t postmasterOf(const kel::test::PostgresCluster &cluster) {
  FILE *file = std::fopen((cluster.dir + "/data/postmaster.pid").c_str(), "r");
  long pid = -1;
  if (file != nullptr) {
    if (std::fscanf(file, "%ld", &pid) != 1)
      pid = -1;
    std::fclose(file);
  }
  return static_cast<pid_t>(pid);
}

struct Memory {
  long kelserverKiB = -1;
  long postgresKiB = -1; // proportional set size of the postmaster and its children
};

Memory memoryNow(const KelServer &server, pid_t postmaster) {
  Memory m;
  m.kelserverKiB = residentKiB(server.pid());
  if (postmaster > 0) {
    m.postgresKiB = proportionalKiB(postmaster);
    for (pid_t child : childrenOf(postmaster)) {
      const long kib = proportionalKiB(child);
      if (kib >= 0 && m.postgresKiB >= 0)
        m.postgresKiB += kib;
    }
  }
  return m;
}

struct SessionFigures {
  int opened = 0;
  Memory before, with, after;
  double loginSeconds = 0;
};

// Opens count logged-in sessions that then stay idle, and the memory
// before, with them, and after they closed.
SessionFigures idleSessions(const KelServer &server, pid_t postmaster, int count) {
  SessionFigures f;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  f.before = memoryNow(server, postmaster);
  std::vector<int> sockets;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const int s = connectLoopback(server.port());
    std::int32_t value = 0;
    if (s < 0 || !call(s, keldbc::DBC_CONNECT, loginBody(kDatabase, kUser, kPassword), &value) ||
        value != 1) {
      if (s >= 0)
        ::close(s);
      std::printf("   session %d could not log in\n", i + 1);
      break;
    }
    sockets.push_back(s);
  }
  f.loginSeconds = secondsSince(start);
  f.opened = static_cast<int>(sockets.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  f.with = memoryNow(server, postmaster);
  for (int s : sockets)
    ::close(s);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  f.after = memoryNow(server, postmaster);
  return f;
}

// Prints a row of figures; the number of sessions that were open.
int printSessions(const char *name, const SessionFigures &f) {
  const double n = f.opened > 0 ? f.opened : 1;
  std::printf("   %-10s %8d %12ld", name, f.opened, f.before.kelserverKiB);
  // A kelserver that ended has no figures; the table says so.
  if (f.with.kelserverKiB >= 0 && f.before.kelserverKiB >= 0)
    std::printf(" %12ld %12.1f", f.with.kelserverKiB,
                static_cast<double>(f.with.kelserverKiB - f.before.kelserverKiB) / n);
  else
    std::printf(" %12s %12s", "-", "-");
  if (f.after.kelserverKiB >= 0)
    std::printf(" %12ld", f.after.kelserverKiB);
  else
    std::printf(" %12s", "-");
  std::printf(" %11.1f", f.loginSeconds * 1000 / n);
  if (f.with.postgresKiB >= 0 && f.before.postgresKiB >= 0)
    std::printf(" %14.1f", static_cast<double>(f.with.postgresKiB - f.before.postgresKiB) / n);
  std::printf("\n");
  return f.opened;
}

// The last lines of kelserver's log, indented.
void printLogTail(const std::string &logPath, std::size_t lines) {
  std::ifstream log(logPath);
  std::deque<std::string> tail;
  for (std::string line; std::getline(log, line);) {
    tail.push_back(line);
    if (tail.size() > lines)
      tail.pop_front();
  }
  for (const std::string &line : tail)
    std::printf("      %s\n", line.c_str());
}

// Stops server; false, saying how it ended and what it logged last, when
// it had ended by itself or does not end cleanly.
bool stoppedCleanly(KelServer &server, const std::string &dataDir) {
  if (server.pid() <= 0)
    return true;
  const bool running = residentKiB(server.pid()) >= 0; // an ended child has no VmRSS
  if (!server.stop(SIGTERM))
    server.stop(SIGKILL);
  const int status = server.exitStatus();
  if (running && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return true;
  if (WIFSIGNALED(status))
    std::printf("   kelserver %s by signal %d\n", running ? "ended" : "had ended", WTERMSIG(status));
  else
    std::printf("   kelserver %s with exit code %d\n", running ? "ended" : "had ended",
                WEXITSTATUS(status));
  printLogTail(dataDir + "/log", 8);
  return false;
}

// True when every session logged in on both backends.
bool memoryOfIdleSessions(const std::string &dataDir, const kel::test::PostgresCluster &cluster,
                          const Counts &counts) {
  std::printf("== 6b. kelserver's memory with %d idle logged-in sessions on each backend\n",
              counts.sessions);
  std::printf("   %s\n", machineLine().c_str());
  std::printf("   VmRSS of the kelserver process in KiB: freshly started, with the sessions, "
              "1.5 s after they closed; PostgreSQL: the proportional set size added by its "
              "backends (outside kelserver)\n");
  std::printf("   %-10s %8s %12s %12s %12s %12s %11s %14s\n", "backend", "sessions", "before KiB",
              "with KiB", "KiB/session", "after KiB", "ms/login", "PG KiB/session");
  raiseFileLimit();
  const std::vector<std::string> room = {"--max-connections", std::to_string(counts.sessions + 50)};
  const pid_t postmaster = postmasterOf(cluster);
  bool complete = false;
  {
    KelServer server;
    if (server.start(dataDir, room))
      complete = printSessions("SQLite", idleSessions(server, -1, counts.sessions)) == counts.sessions;
    else
      std::printf("   %-10s did not start\n", "SQLite");
    complete = stoppedCleanly(server, dataDir) && complete;
  }
  {
    KelServer server;
    if (server.startGateway(dataDir, cluster.conninfo, room))
      complete = printSessions("PostgreSQL", idleSessions(server, postmaster, counts.sessions)) ==
                     counts.sessions && complete;
    else
      std::printf("   %-10s did not start\n", "PostgreSQL");
    complete = stoppedCleanly(server, dataDir) && complete;
  }
  return complete;
}

// ---- The cluster ------------------------------------------------------------

std::string scriptCommand(const std::string &verb, const std::string &stateFile) {
  return std::string(KEL_SOURCE_DIR) + "/scripts/postgres-cluster.sh " + verb + " '" + stateFile + "'";
}

bool parseCounts(int argc, char **argv, Counts *counts, std::string *stateFile) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--keep") {
      counts->keep = true;
      continue;
    }
    if (i + 1 >= argc)
      return false;
    const char *value = argv[++i];
    if (flag == "--state")
      *stateFile = value;
    else if (flag == "--rows")
      counts->rows = std::atoi(value);
    else if (flag == "--runs")
      counts->runs = std::atoi(value);
    else if (flag == "--sessions")
      counts->sessions = std::atoi(value);
    else
      return false;
  }
  return counts->rows > 0 && counts->runs > 0 && counts->sessions > 0 && counts->sessions <= 1050;
}

} // namespace

int main(int argc, char **argv) {
  Counts counts;
  std::string stateFile;
  if (!parseCounts(argc, argv, &counts, &stateFile)) {
    std::fprintf(stderr, "usage: gateway_bench [--state FILE] [--rows N] [--runs N] [--sessions N<=1050] [--keep]\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0); // in order with what the scripts print
  const std::string dataDir = makeDataDir();
  if (dataDir.empty()) {
    std::printf("cannot make the data directory\n");
    return 1;
  }
  // One CPU for everything timed: the client, both kelservers and, when
  // started here, PostgreSQL (its processes inherit the affinity).
  pinToCpu(0);
  const bool ownCluster = stateFile.empty();
  if (ownCluster) {
    stateFile = dataDir + "/postgres.state";
    if (std::system(scriptCommand("start", stateFile).c_str()) != 0) {
      std::printf("cannot start a PostgreSQL cluster\n");
      removeDataDir(dataDir);
      return 1;
    }
  }
  kel::test::PostgresCluster cluster;
  std::string why;
  int status = 1;
  const std::vector<std::string> inserts = insertStatements(counts.rows);
  KelServer sqlite, gateway;
  if (!kel::test::readPostgresCluster(stateFile, &cluster, &why)) {
    std::printf("%s\n", why.c_str());
  } else if (!sqlite.start(dataDir)) {
    std::printf("kelserver did not start (see %s/log)\n", dataDir.c_str());
  } else {
    const bool gatewayStarted = gateway.startGateway(dataDir, cluster.conninfo);
    KelDBC_Init(nullptr);
    const bool loaded = loadThroughServer(sqlite, inserts) && loadPostgres(cluster, ownCluster, inserts);
    KelDBC_Stop();
    if (loaded) {
      if (!ownCluster)
        std::printf("   (PostgreSQL was started by the caller: it runs on any CPU)\n");
      const bool read = valuesPerSecond(sqlite, gatewayStarted ? &gateway : nullptr, cluster, counts);
      sqlite.stop(SIGTERM);
      gateway.stop(SIGTERM);
      pinToCpu(-1);
      std::printf("\n");
      status = memoryOfIdleSessions(dataDir, cluster, counts) && read ? 0 : 1;
    } else {
      std::printf("cannot load the table\n");
    }
  }
  sqlite.stop(SIGTERM);
  gateway.stop(SIGTERM);
  if (ownCluster) {
    [[maybe_unused]] const int ignored = std::system(scriptCommand("stop", stateFile).c_str());
  }
  if (counts.keep)
    std::printf("kelserver's log: %s/log\n", dataDir.c_str());
  else
    removeDataDir(dataDir);
  return status;
}
