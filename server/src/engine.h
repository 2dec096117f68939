// engine.h - what the session needs of a database backend.
//
// The session keeps the protocol's meanings (statement ids, cursor names,
// bound texts and their memory, cursor states, row ids, row counts, the
// errors for misuse); a backend answers for the SQL itself: it checks a
// login, opens one connection per session, prepares statements, runs them
// with texts as parameters and hands out the current row's values as cells.
// Two backends exist: the embedded SQLite one (sqlite_engine.h) and a
// gateway to PostgreSQL (postgres_engine.h).
#ifndef KELSERVER_ENGINE_H
#define KELSERVER_ENGINE_H

#include "column_type.h"
#include "failure.h"
#include "memory_budget.h"
#include "request.h"
#include "tokenizer.h"
#include "user_store.h"
#include "value_encoding.h"
#include "wire_io.h"
#include "work_watch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelserver {

struct ColumnInfo {
  std::string name;  // never empty once the session has it
  std::string table; // the column's table, empty for expressions
  ColumnType type;
  std::int8_t nullable;  // 0 no NULLs, 1 NULLs allowed, 2 unknown
  std::int8_t updatable; // 0 read-only, 1 writable
};

// What one execution did.
struct Execution {
  bool yieldsRows = false;    // a result with columns, maybe without rows
  bool rowWaiting = false;    // its first row is ready to be read
  std::int64_t changes = 0;   // rows changed, for a statement without a result
};

enum class Step { Row, End, Failed };

// One prepared statement of a backend connection. At most one result is
// open on it at a time.
class Query {
public:
  virtual ~Query() = default;

  // Placeholders in the statement.
  virtual std::size_t parameterCount() const = 0;

  // The result columns as the backend describes them; a name may be empty.
  // Refined by an execution that left a row waiting (an expression's type
  // from its first value).
  virtual const std::vector<ColumnInfo> &columns() const = 0;

  // Runs the statement with texts as its parameters, in order (the caller
  // has checked their count), after ending any open result. On success a
  // result's first row, when there is one, is ready: run-time errors show
  // here. False with failure otherwise, the result ended.
  virtual bool execute(const std::vector<std::string> &texts, Execution *done,
                       Failure *failure) = 0;

  // Moves past the current row of the open result: Row when another is
  // ready, End after the last (the result is then ended), Failed with
  // failure (the result is then ended).
  virtual Step next(Failure *failure) = 0;

  // Column (from 0) of the ready row; valid until the next call on this
  // query.
  virtual Cell cell(std::size_t column) = 0;

  // Ends the open result, if any; the statement stays prepared.
  virtual void close() = 0;
};

// One session's connection to its database.
class Connection {
public:
  virtual ~Connection() = default;

  // How the backend reads SQL: its literals, comments and placeholders.
  virtual SqlFlavor flavor() const = 0;

  // The SELECT that answers catalog name (TAB, REC, ODBCCOL, ODBCVAR) for
  // the database known to the client as databaseName; empty when unknown.
  virtual std::string catalogQuery(std::string_view name, std::string_view databaseName) = 0;

  // Whether the backend folds unquoted names to lower case, so that a
  // command reading a catalog must quote the catalog's column names; and
  // whether word is one of those names.
  virtual bool foldsNames() const { return false; }
  virtual bool isCatalogColumn(std::string_view) const { return false; }

  // Prepares sql, one statement already translated from the dialect. Null
  // with failure on an SQL error, an empty text or more than one statement.
  virtual std::unique_ptr<Query> prepare(const std::string &sql, Failure *failure) = 0;
};

// What the check of a login hands on to the opening of its connection.
struct LoginTicket {
  UserAccess access;                      // the user's limits, where kept here
  std::unique_ptr<Connection> connection; // opened by the check itself
};

// A backend: how logins are checked and connections opened. Shared by all
// sessions; its methods may run on several threads at once.
class Engine {
public:
  virtual ~Engine() = default;

  // The costly step of a login, paced by the login gate. False with
  // failure: 28000 for credentials refused, 08004 for anything else.
  // deadline bounds the time the check may take.
  virtual bool checkCredentials(const LoginFields &fields, WireClock::time_point deadline,
                                LoginTicket *ticket, Failure *failure) = 0;

  // Opens the session's connection after an accepted check, its work
  // watched by watch, what it holds charged to budget where the backend
  // does not charge it itself (both outlive the connection). Null with
  // 08004.
  virtual std::unique_ptr<Connection> open(const LoginFields &fields, LoginTicket &ticket,
                                           WorkWatch *watch, MemoryBudget *budget,
                                           Failure *failure) = 0;
};

} // namespace kelserver

#endif
