// database.h - kelsql's use of the client library: one connection, one
// statement, and whole results read into memory.
#ifndef KELSQL_DATABASE_H
#define KELSQL_DATABASE_H

#include "completion.h"
#include "options.h"
#include "queued_errors.h"
#include "result_table.h"

#include <functional>
#include <keldbc.h>
#include <string>
#include <vector>

namespace kelsql {

// Starts the library (errors queued, not called back) with connectTimeout
// seconds of retrying a server that refuses. False when it could
// not start; its errors are appended.
bool startLibrary(int connectTimeout, std::vector<QueuedError> *errors);

// Closes whatever is still open and releases the library.
void stopLibrary();

// An open connection and the statement every command runs on.
struct Link {
  KelDBC_Handle handle = nullptr;
  std::int32_t statement = 0;
  int socket = -1; // the connection's socket, when it could be told (link_socket.h)
};

// Logs in as options say, with password, and creates the statement. On
// failure link stays closed, the errors are appended and the result is false.
bool openLink(const ConnectionOptions &options, const std::string &password, Link *link,
              std::vector<QueuedError> *errors);

// Deletes the statement and closes the connection; link is closed after.
void closeLink(Link *link);

// A warning record queued by a successful call, and what it came with.
struct Warning {
  QueuedError record;
  std::size_t row = 0;  // the value's row (from 1); 0: not a value's
  std::string column;   // the value's column name
};

// Closes a connection known to be lost without a word to the server:
// Disconnect only. link is closed after.
void dropLink(Link *link);

// What running one command gave.
struct Outcome {
  bool ok = false;
  bool hasResult = false; // table holds a result set
  ResultTable table;
  long rowsChanged = 0;             // when there is no result set
  bool interrupted = false;         // Ctrl-C stopped the reading of rows
  bool cancelled = false;           // Ctrl-C shut the connection down
  std::vector<QueuedError> errors;  // all that were queued, oldest first
  std::vector<Warning> warnings;    // queued by calls that succeeded
};

// Called with the count of rows read so far, every kRowsPerProgress rows.
using RowProgress = std::function<void(std::size_t rows)>;
constexpr std::size_t kRowsPerProgress = 1000;

// Executes sql and reads its whole result set, or its count of changed
// rows, calling progress (when set) as rows come. The cursor is closed
// afterwards, whatever happened.
Outcome runSql(const Link &link, const std::string &sql, const RowProgress &progress = {});

// Prepares sql, binds values to its placeholders in order (as texts) and
// executes it, then reads as runSql does.
Outcome runBound(const Link &link, const std::string &sql, const std::vector<std::string> &values);

// Prepares sql on link's statement for executeBound. False with the
// errors appended when the server refused it.
bool prepare(const Link &link, const std::string &sql, std::vector<QueuedError> *errors);

// Binds values and executes what prepare prepared, closing the cursor
// after; the count of changed rows, or -1 with the errors appended.
long executeBound(const Link &link, const std::vector<std::string> &values,
                  std::vector<QueuedError> *errors);

// The library's listing of the database's tables, read as runSql reads.
Outcome runTableListing(const Link &link);

// The library's listing of table's columns, read as runSql reads.
Outcome runColumnListing(const Link &link, const std::string &table);

// The names of the database's tables and views and of all their columns,
// read with SQL the server passes through; loaded is true even when
// reading failed (then the lists are empty), so a failure is not retried
// at every Tab.
CatalogNames readCatalogNames(const Link &link);

} // namespace kelsql

#endif
