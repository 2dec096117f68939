// login.cpp - authentication and opening the database.
#include "login.h"

#include "catalog.h"
#include "plain_name.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelserver {

namespace {

bool fileExists(const std::string &path) {
  struct stat info {};
  // True only for a regular file; a directory or other node of that name counts as missing.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Creates an empty database file readable by the server's user only;
// SQLite gives its journal files the same mode. True when it exists now.
bool createPrivateFile(const std::string &path) {
  // O_EXCL makes creation fail rather than open a file that appeared meanwhile; EEXIST then still
  // counts as success, since the file is there.
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file >= 0)
    close(file);
  return file >= 0 || errno == EEXIST;
}

bool fail(sqlite3 **db, Failure *failure) {
  *failure = failureOf(errors::kCannotOpenDatabase, *db ? sqlite3_errmsg(*db) : "");
  sqlite3_close(*db);
  *db = nullptr;
  return false;
}

} // namespace

std::string databasePath(const std::string &dataDir, std::string_view database) {
  return dataDir + "/" + foldCase(database) + ".db";
}

bool checkCredentials(const std::string &dataDir, const LoginFields &fields, UserAccess *access,
                      Failure *failure) {
  // The name check comes first, so an id that could not be a plain name never reaches the user
  // file; both failures give the same refusal.
  if (!isPlainName(fields.user) ||
      !checkPassword(userFilePath(dataDir), fields.user, fields.password, access)) {
    *failure = failureOf(errors::kLoginRefused);
    return false;
  }
  return true;
}

bool openDatabase(const std::string &dataDir, const LoginFields &fields, const UserAccess &access,
                  const SqlLimits &limits, WorkWatch *watch, sqlite3 **db, Failure *failure) {
  *db = nullptr;
  if (!isPlainName(fields.database)) {
    *failure = failureOf(errors::kInvalidDatabaseName);
    return false;
  }
  const std::string path = databasePath(dataDir, fields.database);
  const bool mayCreate = fields.loginFlag && !access.readOnly;
  if (!allowsDatabase(access, fields.database) ||
      (!fileExists(path) && (!mayCreate || !createPrivateFile(path)))) {
    *failure = failureOf(errors::kNoSuchDatabase, std::string(fields.database));
    return false;
  }
  // Without SQLITE_OPEN_CREATE, opening fails if the file is gone after the checks above; NOMUTEX
  // leaves SQLite's per-connection mutex off.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), db, flags, nullptr) != SQLITE_OK)
    return fail(db, failure);
  // Extended codes make errors report the finer SQLite result code rather than just its primary
  // class.
  sqlite3_extended_result_codes(*db, 1);
  installWorkWatch(*db, watch);
  const char *setup = access.readOnly
                          ? "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; "
                            "PRAGMA query_only = ON;"
                          : "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;";
  // Any failed step closes the connection through fail, so the caller never receives a
  // half-configured handle.
  if (sqlite3_exec(*db, setup, nullptr, nullptr, nullptr) != SQLITE_OK ||
      !registerCatalogFunctions(*db) || !confineConnection(*db, limits))
    return fail(db, failure);
  return true;
}

} // namespace kelserver
