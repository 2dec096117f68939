// kelsql_bench.cpp - what printing costs: kelsql writing 100,000 rows as
// CSV (to /dev/null) against the library's own fetch loop over the same
// rows from the same kelserver, in the same run. Both read every value
// through the library; kelsql also starts, connects, turns values into text
// and writes them. The figure is the ratio of the medians.
#include "kelserver_launcher.h"
#include "stats.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <keldbc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace kel::bench;

constexpr int kRows = 100000;
constexpr int kRounds = 5;
constexpr const char *kQuery = "SELECT id, name, price, added FROM t ORDER BY id";

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool run(KelDBC_Handle connection, std::int32_t statement, const char *sql) {
  const bool ok = KelDBC_ExecDirect(connection, statement, sql) != 0;
  KelDBC_CloseCursor(connection, statement);
  return ok;
}

// Creates database "bench" with table t of kRows rows: an integer, a text,
// a decimal and a date per row.
bool makeTable(const std::string &server) {
  KelDBC_Handle connection = KelDBC_Connect(server.c_str(), 0, "bench", "bench", kUser, kPassword, 1);
  if (connection == nullptr)
    return false;
  const std::int32_t statement = KelDBC_CreateStm(connection);
  const std::string fill =
      "CREATE TABLE t AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
      std::to_string(kRows) +
      ") SELECT x AS id, 'customer number ' || x AS name, CAST(x * 0.25 AS DECIMAL(10,2)) AS price,"
      " date('2020-01-01', '+' || (x % 1000) || ' days') AS added FROM c";
  const bool ok = statement != 0 && run(connection, statement, fill.c_str());
  KelDBC_Disconnect(connection);
  return ok;
}

// The library alone: connect, execute, every value of every row fetched.
// The seconds taken, or -1.
double libraryLoop(const std::string &server) {
  const Clock::time_point start = Clock::now();
  KelDBC_Handle connection = KelDBC_Connect(server.c_str(), 0, "bench", "bench", kUser, kPassword, 0);
  if (connection == nullptr)
    return -1;
  const std::int32_t statement = KelDBC_CreateStm(connection);
  long rows = 0;
  if (statement != 0 && KelDBC_ExecDirect(connection, statement, kQuery)) {
    const std::int32_t columns = KelDBC_ColCount(connection, statement);
    for (std::int32_t row; (row = KelDBC_CursorNext(connection, statement)) > 0; ++rows)
      for (std::int32_t c = 1; c <= columns; ++c) {
        unsigned char value[256];
        std::int32_t type = 0;
        KelDBC_GetValue(connection, statement, row, c, &type, value);
      }
  }
  KelDBC_Disconnect(connection);
  return rows == kRows ? secondsSince(start) : -1;
}

// kelsql --csv on the same query, its output into /dev/null. The seconds
// taken, or -1.
double kelsqlRun(const std::string &server) {
  const std::string password = std::string("KELSQL_PASSWORD=") + kPassword;
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    putenv(const_cast<char *>(password.c_str()));
    execl(KELSQL_PROGRAM, KELSQL_PROGRAM, "-s", server.c_str(), "-u", kUser, "-d", "bench", "--csv",
          "-c", kQuery, static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return secondsSince(start);
}

} // namespace

int main() {
  const std::string dataDir = makeDataDir();
  KelServer server;
  if (dataDir.empty() || !server.start(dataDir)) {
    std::fprintf(stderr, "kelsql_bench: kelserver did not start\n");
    return 1;
  }
  KelDBC_Init(nullptr);
  KelDBC_SetTimeout(5, 0, 0);
  if (!makeTable(server.server())) {
    std::fprintf(stderr, "kelsql_bench: the table could not be made\n");
    return 1;
  }
  libraryLoop(server.server()); // warms the server's page cache
  std::vector<double> library, kelsql;
  for (int round = 0; round < kRounds; ++round) {
    library.push_back(libraryLoop(server.server()));
    kelsql.push_back(kelsqlRun(server.server()));
    if (library.back() < 0 || kelsql.back() < 0) {
      std::fprintf(stderr, "kelsql_bench: a run failed\n");
      return 1;
    }
  }
  KelDBC_Stop();
  server.stop(15);
  removeDataDir(dataDir);

  const double base = median(library);
  const double printed = median(kelsql);
  std::printf("== kelsql: %d rows of 4 columns as CSV, median of %d runs\n", kRows, kRounds);
  std::printf("   library fetch loop     %8.3f s  (%.0f rows/s; runs from %.3f to %.3f s)\n", base,
              kRows / base, percentile(library, 0), percentile(library, 1));
  std::printf("   kelsql --csv > null    %8.3f s  (%.0f rows/s; runs from %.3f to %.3f s)\n", printed,
              kRows / printed, percentile(kelsql, 0), percentile(kelsql, 1));
  std::printf("   kelsql / library       %8.3f    (printing adds %.1f%%; the aim is at most 10%%)\n",
              printed / base, (printed / base - 1) * 100);
  return 0;
}
