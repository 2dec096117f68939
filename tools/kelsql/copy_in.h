// copy_in.h - \copy TABLE from FILE: rows of CSV or TSV into a table
// through one prepared INSERT.
#ifndef KELSQL_COPY_IN_H
#define KELSQL_COPY_IN_H

#include "database.h"
#include "delimited_reader.h"

#include <functional>
#include <string>
#include <vector>

namespace kelsql {

struct CopyResult {
  bool ok = false;
  long rows = 0;                   // inserted (and kept only when ok)
  long line = 0;                   // where a failure is, 0: not at a line
  std::string problem;             // kelsql's own reason for a failure
  std::vector<QueuedError> errors; // the server's
};

// An identifier in double quotes, each quote doubled.
std::string quotedName(const std::string &name);

// Inserts the records of reader into table: the first record names the
// columns, each later one is a row. The insert is prepared once per
// pattern of NULL fields (there are no NULL parameters, so a NULL is
// written into the statement) and the values bound as texts. The rows go
// in whole or not at all, under a savepoint (within the session's
// transaction when one is open); the copy stops at the first failure.
// progress is called with the count of rows so far every progressEvery
// rows (0: never).
CopyResult copyIn(const Link &link, const std::string &table, DelimitedReader *reader,
                  long progressEvery, const std::function<void(long)> &progress);

} // namespace kelsql

#endif
