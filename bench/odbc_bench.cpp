// odbc_bench.cpp - what the ODBC driver adds to fetching values: the time
// per value through kelodbc (SQLFetch and one SQLGetData per value), loaded
// directly and through unixODBC, against the client library called
// directly (KelDBC_CursorNext and one KelDBC_GetValue per value) on the
// same table of the same kelserver, everything pinned to one CPU; then
// pyodbc's rows per second on that table.
//
//   odbc_bench [--python PYTHON]
#include "keldbc.h"
#include "kelserver_launcher.h"
#include "machine.h"
#include "stats.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace kel::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 20000;
constexpr int kColumns = 4;
constexpr int kRuns = 7;
const char *const kSelect = "SELECT A, B, C, D FROM T";

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool makeTable(const std::string &dataDir) {
  sqlite3 *db = nullptr;
  if (sqlite3_open((dataDir + "/bench.db").c_str(), &db) != SQLITE_OK)
    return false;
  const bool ok =
      sqlite3_exec(db,
                   "CREATE TABLE T(A INTEGER PRIMARY KEY, B VARCHAR(20), C DOUBLE, D DATE);"
                   "INSERT INTO T WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                   "WHERE i < 20000) SELECT i, 'row ' || i, i * 0.5, "
                   "printf('20%02d-%02d-%02d', i % 100, i % 12 + 1, i % 28 + 1) FROM n;",
                   nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Seconds per value through the client library; 0 on failure.
double libraryPerValue(const KelServer &server) {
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
  for (std::int32_t row; (row = KelDBC_CursorNext(h, statement)) > 0;)
    for (std::int32_t column = 1; column <= kColumns; ++column)
      values += KelDBC_GetValue(h, statement, row, column, &type, value) == 1;
  const double seconds = secondsSince(start);
  KelDBC_Stop();
  return values == static_cast<long>(kRows) * kColumns ? seconds / static_cast<double>(values) : 0;
}

// The entry points the fetch loop needs, from the driver or the driver manager.
struct Odbc {
  decltype(&::SQLAllocHandle) allocHandle = nullptr;
  decltype(&::SQLSetEnvAttr) setEnvAttr = nullptr;
  decltype(&::SQLDriverConnect) driverConnect = nullptr;
  decltype(&::SQLExecDirect) execDirect = nullptr;
  decltype(&::SQLFetch) fetch = nullptr;
  decltype(&::SQLGetData) getData = nullptr;
  decltype(&::SQLDisconnect) disconnect = nullptr;
  decltype(&::SQLFreeHandle) freeHandle = nullptr;
};

Odbc driverManager() {
  return {&::SQLAllocHandle, &::SQLSetEnvAttr, &::SQLDriverConnect, &::SQLExecDirect,
          &::SQLFetch,       &::SQLGetData,    &::SQLDisconnect,    &::SQLFreeHandle};
}

template <typename F> void find(void *module, const char *name, F *function) {
  *function = reinterpret_cast<F>(::dlsym(module, name));
}

Odbc loadedDriver(void *module) {
  Odbc o;
  find(module, "SQLAllocHandle", &o.allocHandle);
  find(module, "SQLSetEnvAttr", &o.setEnvAttr);
  find(module, "SQLDriverConnect", &o.driverConnect);
  find(module, "SQLExecDirect", &o.execDirect);
  find(module, "SQLFetch", &o.fetch);
  find(module, "SQLGetData", &o.getData);
  find(module, "SQLDisconnect", &o.disconnect);
  find(module, "SQLFreeHandle", &o.freeHandle);
  return o;
}

bool ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// Seconds per value through ODBC; 0 on failure. Each value is read into
// its natural C type, as an application reads it.
double odbcPerValue(const Odbc &o, const std::string &connection) {
  if (!o.allocHandle || !o.setEnvAttr || !o.driverConnect || !o.execDirect || !o.fetch ||
      !o.getData || !o.disconnect || !o.freeHandle)
    return 0;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  o.allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  o.setEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  o.allocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::vector<SQLCHAR> text(connection.begin(), connection.end());
  text.push_back(0);
  double perValue = 0;
  if (ok(o.driverConnect(dbc, nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
    o.allocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLCHAR select[64];
    std::snprintf(reinterpret_cast<char *>(select), sizeof select, "%s", kSelect);
    if (ok(o.execDirect(stmt, select, SQL_NTS))) {
      SQLINTEGER a = 0;
      char b[256];
      double c = 0;
      SQL_DATE_STRUCT d{};
      SQLLEN indicator = 0;
      long values = 0;
      const Clock::time_point start = Clock::now();
      while (ok(o.fetch(stmt))) {
        values += ok(o.getData(stmt, 1, SQL_C_SLONG, &a, 0, &indicator));
        values += ok(o.getData(stmt, 2, SQL_C_CHAR, b, sizeof b, &indicator));
        values += ok(o.getData(stmt, 3, SQL_C_DOUBLE, &c, 0, &indicator));
        values += ok(o.getData(stmt, 4, SQL_C_TYPE_DATE, &d, 0, &indicator));
      }
      const double seconds = secondsSince(start);
      if (values == static_cast<long>(kRows) * kColumns)
        perValue = seconds / static_cast<double>(values);
    }
    o.freeHandle(SQL_HANDLE_STMT, stmt);
    o.disconnect(dbc);
  }
  o.freeHandle(SQL_HANDLE_DBC, dbc);
  o.freeHandle(SQL_HANDLE_ENV, env);
  return perValue;
}

// pyodbc's rows per second over the whole table (bench/odbc_rows.py), or 0.
double pyodbcRowsPerSecond(const char *python, const std::string &connection) {
  const std::string script = std::string(KEL_BENCH_SOURCE_DIR) + "/odbc_rows.py";
  const std::string command = std::string(python) + " '" + script + "' '" + connection + "' 2>&1";
  FILE *out = ::popen(command.c_str(), "r");
  if (out == nullptr)
    return 0;
  char line[512] = {};
  double rate = 0;
  while (std::fgets(line, sizeof line, out) != nullptr)
    if (std::sscanf(line, "rows per second %lf", &rate) != 1)
      std::printf("   pyodbc: %s", line);
  ::pclose(out);
  return rate;
}

} // namespace

int main(int argc, char **argv) {
  const char *python = "/usr/bin/python3";
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--python") == 0)
      python = argv[++i];
  pinToCpu(0); // the server and pyodbc inherit it
  const std::string dataDir = makeDataDir();
  if (dataDir.empty() || !makeTable(dataDir)) {
    std::printf("cannot make the data directory and its table\n");
    return 1;
  }
  // unixODBC finds the driver "KEL" in an odbcinst.ini of the run's own.
  std::ofstream(dataDir + "/odbcinst.ini") << "[KEL]\nDriver=" << KELODBC_DRIVER_PATH << "\n";
  ::setenv("ODBCSYSINI", dataDir.c_str(), 1);
  ::setenv("ODBCINI", (dataDir + "/odbc.ini").c_str(), 1);

  KelServer server;
  if (!server.start(dataDir)) {
    std::printf("kelserver did not start\n");
    return 1;
  }
  const std::string keywords = "SERVER=" + server.server() + ";DATABASE=BENCH;UID=" + kUser +
                               ";PWD=" + kPassword;
  void *driver = ::dlopen(KELODBC_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
  const Odbc direct = driver ? loadedDriver(driver) : Odbc{};
  const Odbc managed = driverManager();

  std::printf("== 5. The ODBC driver: time per fetched value (%d-row table, %d columns: INTEGER, "
              "VARCHAR, DOUBLE, DATE), pinned to one CPU\n", kRows, kColumns);
  std::printf("   %s\n", machineLine().c_str());
  std::printf("   keldbc: KelDBC_CursorNext per row, KelDBC_GetValue per value; ODBC: SQLFetch per "
              "row, SQLGetData per value; median of %d runs each, interleaved in rotating order\n", kRuns);
  std::vector<double> lib, drv, dm;
  // One pass of each route unrecorded first: the server's first reads of
  // the table and the driver's first load cost more than the rest. Then each
  // run measures the three in another order, so that nothing gains from
  // always coming first or last.
  libraryPerValue(server);
  odbcPerValue(direct, keywords);
  odbcPerValue(managed, "DRIVER={KEL};" + keywords);
  for (int run = 0; run < kRuns * 3; ++run)
    switch ((run + run / 3) % 3) {
    case 0:
      lib.push_back(libraryPerValue(server));
      break;
    case 1:
      drv.push_back(odbcPerValue(direct, keywords));
      break;
    default:
      dm.push_back(odbcPerValue(managed, "DRIVER={KEL};" + keywords));
    }
  const double base = median(lib);
  std::printf("   %-34s %12s %10s\n", "route", "us/value", "ratio");
  std::printf("   %-34s %12.2f %10.3f\n", "keldbc directly (baseline)", base * 1e6, 1.0);
  const struct {
    const char *name;
    const std::vector<double> &samples;
  } rows[] = {{"kelodbc loaded directly", drv}, {"kelodbc through unixODBC", dm}};
  for (const auto &r : rows) {
    const double m = median(r.samples);
    if (m > 0 && base > 0)
      std::printf("   %-34s %12.2f %10.3f   (target: at most 1.050)\n", r.name, m * 1e6, m / base);
    else
      std::printf("   %-34s %12s\n", r.name, "failed");
  }
  const double rate = pyodbcRowsPerSecond(python, "DRIVER={KEL};" + keywords);
  if (rate > 0 && base > 0)
    std::printf("   pyodbc: %.0f rows/s (%.2f us/value, %.3f of keldbc's rate)\n", rate,
                1e6 / (rate * kColumns), rate * kColumns * base);
  else
    std::printf("   pyodbc: failed\n");

  if (driver)
    ::dlclose(driver);
  server.stop(15);
  removeDataDir(dataDir);
  return 0;
}
