// dialect.h - the server's own command language on top of the backend's SQL.
//
// Command texts are the backend's SQL with three additions, found by token
// so that quoted text is never touched:
//   FORMAT COL n NAME 'text'   names result column n (from 1); the clause is
//                              removed wherever it stands;
//   a EQ b, NE, LT, LE, GT, GE the comparisons =, <>, <, <=, >, >= when the
//                              word stands between two operands;
//   db.$TAB, db.$REC,          the catalogs of the connected database
//   db.$ODBCCOL, db.$ODBCVAR   (see catalog.h); inside a command that reads
//                              a catalog, the word TABLE names its column
//                              (and on PostgreSQL every catalog column's
//                              name is quoted in upper case).
// Everything else passes through unchanged, but for PostgreSQL, whose
// placeholders are $1..$n: there each ? becomes the next $n, and ?NNN
// becomes $NNN.
#ifndef KELSERVER_DIALECT_H
#define KELSERVER_DIALECT_H

#include "failure.h"
#include "tokenizer.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kelserver {

struct Translation {
  std::string sql;                        // for the backend
  std::map<int, std::string> columnNames; // FORMAT COL n NAME, by n
  bool readsCatalog = false;
};

// The backend's side of the translation.
struct DialectRules {
  SqlFlavor flavor = SqlFlavor::Sqlite;
  // The catalog subquery for a name and the database name, empty when the
  // name is unknown (catalogQuery of catalog.h for SQLite).
  std::function<std::string(std::string_view, std::string_view)> catalogQuery;
  // For a backend that folds unquoted names to lower case: whether a word
  // names a catalog column, which a command reading a catalog then quotes
  // in upper case (not before "(" nor after DOUBLE). Null: none quoted.
  std::function<bool(std::string_view)> isCatalogColumn;
};

// Translates text for a connection to databaseName. False, with failure
// filled, for an unknown catalog or a catalog qualified by another
// database's name; SQL errors are left to the backend.
bool translate(std::string_view text, std::string_view databaseName, const DialectRules &rules,
               Translation *out, Failure *failure);

// The same for SQLite.
bool translate(std::string_view text, std::string_view databaseName, Translation *out,
               Failure *failure);

} // namespace kelserver

#endif
