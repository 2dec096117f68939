// login.cpp - authentication and opening the database.
#include "login.h"

#include "catalog.h"
#include "plain_name.h"
#include "sql_state.h"
#include "stop_signal.h"
#include "user_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace kelserver {

namespace {

// How long a statement waits for another connection's write lock.
constexpr int kBusyTimeoutMs = 5000;

// Called by SQLite every few thousand steps; nonzero interrupts the work.
int interruptAtStop(void *) { return stopRequested() ? 1 : 0; }

// Called while another connection holds the lock a statement needs: waits a
// little longer each time, up to kBusyTimeoutMs in all (nonzero: try again).
// Gives up at once when the server stops, so a stop never waits on a lock.
int waitWhileBusy(void *, int count) {
  static constexpr int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50};
  constexpr int kSteps = sizeof kDelaysMs / sizeof kDelaysMs[0];
  constexpr int kLongestDelayMs = 50;
  if (stopRequested())
    return 0;
  int waited = 0;
  for (int i = 0; i < count; ++i)
    waited += i < kSteps ? kDelaysMs[i] : kLongestDelayMs;
  if (waited >= kBusyTimeoutMs)
    return 0;
  const int delay = count < kSteps ? kDelaysMs[count] : kLongestDelayMs;
  sqlite3_sleep(std::min(delay, kBusyTimeoutMs - waited));
  return 1;
}

// Keeps SQL from reaching files beyond the session's database: ATTACH and
// VACUUM INTO (which attaches its target) may name only a private temporary
// database, "" or ":memory:", as plain VACUUM does.
int authorize(void *, int action, const char *file, const char *, const char *, const char *) {
  if (action == SQLITE_ATTACH && file && *file && std::strcmp(file, ":memory:") != 0)
    return SQLITE_DENY;
  return SQLITE_OK;
}

bool fileExists(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string databasePath(const std::string &dataDir, std::string_view database) {
  return dataDir + "/" + foldCase(database) + ".db";
}

bool logIn(const std::string &dataDir, const LoginFields &fields, sqlite3 **db,
           Failure *failure) {
  if (!isPlainName(fields.user) ||
      !checkPassword(userFilePath(dataDir), fields.user, fields.password)) {
    *failure = kelserver::failure(errors::kLoginRefused);
    return false;
  }
  if (!isPlainName(fields.database)) {
    *failure = kelserver::failure(errors::kInvalidDatabaseName);
    return false;
  }
  const std::string path = databasePath(dataDir, fields.database);
  if (!fields.loginFlag && !fileExists(path)) {
    *failure = kelserver::failure(errors::kNoSuchDatabase, std::string(fields.database));
    return false;
  }
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), db, flags, nullptr) != SQLITE_OK) {
    *failure = kelserver::failure(errors::kCannotOpenDatabase, sqlite3_errmsg(*db));
    sqlite3_close(*db);
    *db = nullptr;
    return false;
  }
  sqlite3_extended_result_codes(*db, 1);
  sqlite3_busy_handler(*db, waitWhileBusy, nullptr);
  sqlite3_progress_handler(*db, 1000, interruptAtStop, nullptr);
  sqlite3_set_authorizer(*db, authorize, nullptr);
  const char *setup = "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;";
  if (sqlite3_exec(*db, setup, nullptr, nullptr, nullptr) != SQLITE_OK ||
      !registerCatalogFunctions(*db)) {
    *failure = kelserver::failure(errors::kCannotOpenDatabase, sqlite3_errmsg(*db));
    sqlite3_close(*db);
    *db = nullptr;
    return false;
  }
  return true;
}

} // namespace kelserver
