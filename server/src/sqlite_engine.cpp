// sqlite_engine.cpp - statements, results and logins over SQLite.
#include "sqlite_engine.h"

#include "catalog.h"
#include "login.h"
#include "sql_state.h"
#include "tokenizer.h"

#include <sqlite3.h>

namespace kelserver {

namespace {

// Matches only the exact word, in any case: "int" passes, but "BIGINT" and a null declaration do
// not.
bool isIntegerDeclaration(const char *declared) {
  return declared && sqlite3_stricmp(declared, "INTEGER") == 0;
}

// Whether a table column may hold NULLs, from SQLite's schema.
std::int8_t nullability(sqlite3 *db, sqlite3_stmt *prepared, int i) {
  // SQLite gives these origins only for columns read straight from a table; an expression column
  // gets null table and origin.
  const char *database = sqlite3_column_database_name(prepared, i);
  const char *table = sqlite3_column_table_name(prepared, i);
  const char *origin = sqlite3_column_origin_name(prepared, i);
  const char *declared = nullptr;
  int notNull = 0, primaryKey = 0;
  // Returns 2 when nullability cannot be told: the column has no table origin, or the schema
  // lookup failed.
  if (!table || !origin ||
      sqlite3_table_column_metadata(db, database, table, origin, &declared, nullptr, &notNull,
                                    &primaryKey, nullptr) != SQLITE_OK)
    return 2;
  // An INTEGER PRIMARY KEY column aliases the rowid and cannot hold NULL even without NOT NULL.
  // Other primary keys in SQLite can.
  return notNull || (primaryKey && isIntegerDeclaration(declared)) ? 0 : 1;
}

// True when the rest of a command holds nothing but blanks and semicolons.
bool onlyBlanks(const char *tail) {
  if (!tail)
    return true;
  // A tail such as " ; ;" passes. A tail holding any other token, such as a second statement,
  // fails.
  for (const Token &token : tokenize(tail))
    if (!isBlank(token) && token.text != ";")
      return false;
  return true;
}

class SqliteQuery : public Query {
public:
  // No row exists yet, so undeclared columns stay untyped until an execution finds a first row.
  SqliteQuery(sqlite3 *db, sqlite3_stmt *prepared) : db_(db), prepared_(prepared) {
    describe(false);
  }
  // The query owns prepared_ and finalizes it here.
  ~SqliteQuery() override { sqlite3_finalize(prepared_); }

  std::size_t parameterCount() const override {
    return static_cast<std::size_t>(sqlite3_bind_parameter_count(prepared_));
  }

  const std::vector<ColumnInfo> &columns() const override { return columns_; }

  bool execute(const std::vector<std::string> &texts, Execution *done,
               Failure *failure) override {
    // Resetting and clearing first keeps an earlier cursor or earlier bindings from carrying over.
    // Parameters without a text are left NULL, and texts bind from index 1. SQLITE_TRANSIENT makes
    // SQLite copy each text.
    sqlite3_reset(prepared_);
    sqlite3_clear_bindings(prepared_);
    for (std::size_t i = 0; i < texts.size(); ++i)
      sqlite3_bind_text(prepared_, static_cast<int>(i + 1), texts[i].data(),
                        static_cast<int>(texts[i].size()), SQLITE_TRANSIENT);
    // sqlite3_changes64 keeps the count of the last INSERT, UPDATE or DELETE. So if an earlier
    // UPDATE changed 5 rows and this command is a CREATE TABLE, the total is unchanged and changes
    // is 0, not 5.
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(db_);
    const int result = sqlite3_step(prepared_);
    *done = Execution{};
    // The first row is left pending for next and cell, so there is no reset here. The columns are
    // described again so that untyped ones take that row's storage types.
    if (result == SQLITE_ROW) {
      describe(true);
      done->yieldsRows = true;
      done->rowWaiting = true;
      return true;
    }
    if (result == SQLITE_DONE) {
      // A SELECT that found no rows still counts as yielding rows; it has an empty result.
      done->yieldsRows = sqlite3_column_count(prepared_) > 0;
      done->changes = sqlite3_total_changes64(db_) == changesBefore ? 0 : sqlite3_changes64(db_);
      sqlite3_reset(prepared_);
      return true;
    }
    *failure = sqliteFailure(db_);
    sqlite3_reset(prepared_);
    return false;
  }

  Step next(Failure *failure) override {
    const int result = sqlite3_step(prepared_);
    if (result == SQLITE_ROW)
      return Step::Row;
    if (result == SQLITE_DONE) {
      sqlite3_reset(prepared_);
      return Step::End;
    }
    *failure = sqliteFailure(db_);
    sqlite3_reset(prepared_);
    return Step::Failed;
  }

  // Valid only while a row is current. The views in the Cell point into SQLite's memory and last
  // only until the next step or reset.
  Cell cell(std::size_t column) override {
    return sqliteCell(sqlite3_column_value(prepared_, static_cast<int>(column)));
  }

  // Resetting keeps the statement prepared for another execute.
  void close() override { sqlite3_reset(prepared_); }

private:
  // Describes the columns; with a row waiting, undeclared columns take the
  // type of their first value.
  void describe(bool rowWaiting) {
    const int count = sqlite3_column_count(prepared_);
    columns_.clear();
    for (int i = 0; i < count; ++i) {
      ColumnInfo info;
      const char *name = sqlite3_column_name(prepared_, i);
      info.name = name ? name : "";
      const char *declared = sqlite3_column_decltype(prepared_, i);
      info.type = columnTypeOf(declared ? declared : "");
      // Only a row waiting can type an undeclared column. For a query with no rows it stays
      // Untyped.
      if (info.type.kind == TypeKind::Untyped && rowWaiting)
        info.type = columnTypeOfStorage(sqlite3_column_type(prepared_, i));
      const char *table = sqlite3_column_table_name(prepared_, i);
      // Only columns read straight from a table get a table name, schema nullability and updatable
      // 1. Computed columns get 2 and 0.
      if (table) {
        info.table = table;
        info.nullable = nullability(db_, prepared_, i);
        info.updatable = 1;
      } else {
        info.nullable = 2;
        info.updatable = 0;
      }
      columns_.push_back(std::move(info));
    }
  }

  sqlite3 *db_;
  sqlite3_stmt *prepared_;
  std::vector<ColumnInfo> columns_;
};

class SqliteConnection : public Connection {
public:
  explicit SqliteConnection(sqlite3 *db) : db_(db) {}
  // sqlite3_close leaves the database open while statements remain, so every SqliteQuery from
  // prepare must be destroyed first. runSession clears the statements before the connection.
  ~SqliteConnection() override { sqlite3_close(db_); }

  SqlFlavor flavor() const override { return SqlFlavor::Sqlite; }

  std::string catalogQuery(std::string_view name, std::string_view databaseName) override {
    return kelserver::catalogQuery(name, databaseName);
  }

  std::unique_ptr<Query> prepare(const std::string &sql, Failure *failure) override {
    sqlite3_stmt *prepared = nullptr;
    const char *tail = nullptr;
    // Compiles only the first statement; tail points just past it.
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &prepared, &tail) !=
        SQLITE_OK) {
      *failure = sqliteFailure(db_);
      return nullptr;
    }
    // A success with no statement means the text held only blanks or comments.
    if (!prepared) {
      *failure = failureOf(errors::kEmptyCommand);
      return nullptr;
    }
    if (!onlyBlanks(tail)) {
      *failure = failureOf(errors::kSeveralStatements);
      // The statement is finalized here because no SqliteQuery owns it yet.
      sqlite3_finalize(prepared);
      return nullptr;
    }
    return std::make_unique<SqliteQuery>(db_, prepared);
  }

private:
  sqlite3 *db_;
};

class SqliteEngine : public Engine {
public:
  SqliteEngine(std::string dataDir, const SqlLimits &limits)
      : dataDir_(std::move(dataDir)), limits_(limits) {}

  bool checkCredentials(const LoginFields &fields, WireClock::time_point, LoginTicket *ticket,
                        Failure *failure) override {
    // The deadline is not used. The access found is kept in the ticket for open.
    return kelserver::checkCredentials(dataDir_, fields, &ticket->access, failure);
  }

  // SQLite's allocations are charged through the allocator (memory_budget.h).
  std::unique_ptr<Connection> open(const LoginFields &fields, LoginTicket &ticket,
                                   WorkWatch *watch, MemoryBudget *, Failure *failure) override {
    sqlite3 *db = nullptr;
    // On success the new SqliteConnection takes ownership of db and closes it.
    if (!openDatabase(dataDir_, fields, ticket.access, limits_, watch, &db, failure))
      return nullptr;
    return makeSqliteConnection(db);
  }

private:
  const std::string dataDir_;
  const SqlLimits limits_;
};

} // namespace

std::unique_ptr<Engine> makeSqliteEngine(const std::string &dataDir, const SqlLimits &limits) {
  return std::make_unique<SqliteEngine>(dataDir, limits);
}

std::unique_ptr<Connection> makeSqliteConnection(sqlite3 *db) {
  return std::make_unique<SqliteConnection>(db);
}

Cell sqliteCell(sqlite3_value *value) {
  Cell cell;
  switch (sqlite3_value_type(value)) {
  case SQLITE_NULL:
    cell.kind = CellKind::Null;
    break;
  case SQLITE_INTEGER:
    cell.kind = CellKind::Integer;
    cell.integer = sqlite3_value_int64(value);
    break;
  case SQLITE_FLOAT:
    cell.kind = CellKind::Real;
    cell.real = sqlite3_value_double(value);
    break;
  case SQLITE_BLOB: {
    cell.kind = CellKind::Blob;
    const void *blob = sqlite3_value_blob(value);
    // A zero-length blob may come back as null; its size is then taken as 0, giving an empty view.
    cell.bytes = std::string_view(static_cast<const char *>(blob),
                                  blob ? static_cast<std::size_t>(sqlite3_value_bytes(value)) : 0);
    break;
  }
  default: {
    cell.kind = CellKind::Text;
    // Covers SQLITE_TEXT. The text is fetched before its byte count so that the count matches the
    // UTF-8 form returned; a null text gives an empty view.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    cell.bytes = std::string_view(text ? text : "",
                                  text ? static_cast<std::size_t>(sqlite3_value_bytes(value)) : 0);
    break;
  }
  }
  return cell;
}

} // namespace kelserver
