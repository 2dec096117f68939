// postgres_engine.cpp - prepared statements, cursors and logins over libpq.
#include "postgres_engine.h"

#include "postgres_catalog.h"
#include "postgres_login.h"
#include "postgres_types.h"
#include "postgres_values.h"
#include "postgres_wait.h"
#include "tokenizer.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>

namespace kelserver {

namespace {

// Bytes a batch of fetched rows aims at, and its bounds in rows.
constexpr std::size_t kBatchBytes = 256 * 1024;
constexpr int kMaxBatchRows = 1000;
// Server-side cleanups queued at most.
constexpr std::size_t kMaxForgotten = 1000;
// What one held value costs beyond its characters.
constexpr std::size_t kHeldValueOverhead = sizeof(std::string) + 1;

constexpr ErrorText kHeldTooLarge{
    "S1001", "Session memory limit exceeded: the statement's rows, held without a cursor, "
             "passed it; the statement was undone"};

// How a statement's rows are read.
enum class Mode {
  Plain,  // no rows: a command
  Cursor, // through a WITH HOLD cursor, batch by batch
  Held,   // all rows held, within the session's memory (RETURNING, SHOW, EXPLAIN)
  Called, // the one row of a procedure's results, held as it comes
};

// The statement's significant tokens, up to its first semicolon.
struct Shape {
  std::vector<Token> tokens;
  std::size_t end = 0;    // bytes of the text before the first semicolon
  bool several = false;   // something follows that semicolon
};

Shape shapeOf(const std::string &sql) {
  Shape shape;
  bool ended = false;
  shape.end = sql.size();
  for (const Token &token : tokenize(sql, SqlFlavor::Postgres)) {
    if (isBlank(token))
      continue;
    if (token.kind == TokenKind::Punctuation && token.text == ";") {
      if (!ended)
        shape.end = static_cast<std::size_t>(token.text.data() - sql.data());
      ended = true;
      continue;
    }
    if (ended) {
      shape.several = true;
      break;
    }
    shape.tokens.push_back(token);
  }
  return shape;
}

bool hasWord(const std::vector<Token> &tokens, std::string_view upperWord) {
  for (const Token &token : tokens)
    if (isWord(token, upperWord))
      return true;
  return false;
}

// A statement that a cursor can hold: a query without locking clauses or
// data-modifying parts.
bool fitsCursor(const std::vector<Token> &tokens) {
  if (tokens.empty())
    return false;
  const Token &first = tokens[0];
  const bool query = isWord(first, "SELECT") || isWord(first, "VALUES") ||
                     isWord(first, "TABLE") || isWord(first, "WITH") ||
                     first.text == "(";
  if (!query)
    return false;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
    if (isWord(tokens[i], "FOR") &&
        (isWord(tokens[i + 1], "UPDATE") || isWord(tokens[i + 1], "SHARE") ||
         isWord(tokens[i + 1], "NO") || isWord(tokens[i + 1], "KEY")))
      return false;
  return !(isWord(first, "WITH") &&
           (hasWord(tokens, "INSERT") || hasWord(tokens, "UPDATE") ||
            hasWord(tokens, "DELETE") || hasWord(tokens, "MERGE")));
}

std::string quoteName(const std::string &name) { return "\"" + name + "\""; }

constexpr unsigned kXmlType = 142;

// The expression that reads column q.cN of type typeOid with modifier
// typmod within what a value reply carries: long texts cut to one
// character more than a reply holds, so the cut is still seen, byte
// strings to one byte more than their hexadecimal form fits. Empty when
// the column needs no cut.
std::string cutColumn(const std::string &column, Oid typeOid, int typmod) {
  switch (typeOid) {
  case pgtype::kBytea:
    return "substring(" + column + " FROM 1 FOR " + std::to_string(kMaxValueText / 2 + 1) + ")";
  case pgtype::kVarchar:
  case pgtype::kBpchar:
    // Declared lengths within a reply need no cut (and char(n) keeps its
    // padding only uncut).
    if (typmod >= 4 && typmod - 4 <= static_cast<int>(kMaxValueText))
      return "";
    [[fallthrough]];
  case pgtype::kText:
  case pgtype::kJson:
  case pgtype::kJsonb:
  case kXmlType:
    return "left(" + column + "::pg_catalog.text, " + std::to_string(kMaxValueText + 1) + ")";
  default:
    // Types without a mapping of their own (arrays, ranges, composites,
    // extensions' types) go out as their text, which can be long.
    return postgresColumnType(typeOid, typmod).kind == TypeKind::VarChar
               ? "left(" + column + "::pg_catalog.text, " + std::to_string(kMaxValueText + 1) + ")"
               : "";
  }
}

// The query a cursor reads for the statement text: the statement itself,
// or, when a column can hold long values, the statement with those
// columns cut (see cutColumn), so that one row stays small and a batch of
// rows within its bound. The result's types and names are the prepared
// statement's; only the values are cut.
std::string cursorQuery(const std::string &text, const PGresult *description) {
  const int fields = PQnfields(description);
  std::string select, names;
  bool cut = false;
  for (int f = 0; f < fields; ++f) {
    const std::string column = "kel_q.c" + std::to_string(f + 1);
    const std::string expression =
        cutColumn(column, PQftype(description, f), PQfmod(description, f));
    cut = cut || !expression.empty();
    select += (f ? ", " : "") + (expression.empty() ? column : expression);
    names += (f ? ", c" : "c") + std::to_string(f + 1);
  }
  if (!cut)
    return text;
  return "SELECT " + select + " FROM (" + text + "\n) AS kel_q (" + names + ")";
}

// Rows of a first batch: as many as fit its bound when every value takes
// its largest size (a cut text up to four bytes a character).
int firstBatchRows(const PGresult *description) {
  std::size_t row = 0;
  for (int f = 0; f < PQnfields(description); ++f) {
    const int size = PQfsize(description, f);
    row += size > 0 ? static_cast<std::size_t>(size) : 4 * (kMaxValueText + 1);
  }
  return static_cast<int>(std::clamp<std::size_t>(kBatchBytes / std::max<std::size_t>(row, 1), 1,
                                                  static_cast<std::size_t>(kMaxBatchRows)));
}

class PostgresConnection;

class PostgresQuery : public Query {
public:
  PostgresQuery(PostgresConnection &owner, std::string name, std::string cursorSql, Mode mode,
                int firstBatch, std::vector<Oid> parameterTypes, std::vector<ColumnInfo> columns)
      : owner_(owner), name_(std::move(name)), cursorSql_(std::move(cursorSql)), mode_(mode),
        firstBatch_(firstBatch), parameterTypes_(std::move(parameterTypes)),
        columns_(std::move(columns)) {}
  ~PostgresQuery() override;

  std::size_t parameterCount() const override { return parameterTypes_.size(); }
  const std::vector<ColumnInfo> &columns() const override { return columns_; }
  bool execute(const std::vector<std::string> &texts, Execution *done,
               Failure *failure) override;
  Step next(Failure *failure) override;
  Cell cell(std::size_t column) override;
  void close() override;

private:
  bool declare(const std::vector<const char *> &values, Failure *failure);
  bool fetch(Failure *failure);
  bool runHeld(const std::vector<const char *> &values, Failure *failure);
  void dropHeld();
  void dropBatch();

  PostgresConnection &owner_;
  const std::string name_; // of the prepared statement
  const std::string cursorSql_; // what a cursor reads
  Mode mode_;
  const int firstBatch_; // rows
  const std::vector<Oid> parameterTypes_;
  const std::vector<ColumnInfo> columns_;

  std::string cursor_; // the open cursor's name, empty when none
  PgResult batch_;
  std::size_t batchBytes_ = 0; // charged for batch_
  int row_ = 0;        // in the batch or among the held rows
  int batchRows_ = 1;
  bool lastBatch_ = false;

  std::vector<std::string> held_; // row by row, column by column
  std::vector<bool> heldNull_;
  std::size_t heldBytes_ = 0;
  int heldRows_ = 0;

  std::string scratch_; // a decoded value
};

class PostgresConnection : public Connection {
public:
  explicit PostgresConnection(PGconn *conn) : conn_(conn) {}
  ~PostgresConnection() override { PQfinish(conn_); }

  void watchWith(WorkWatch *watch, MemoryBudget *budget) {
    watch_ = watch;
    budget_ = budget;
  }

  SqlFlavor flavor() const override { return SqlFlavor::Postgres; }

  std::string catalogQuery(std::string_view name, std::string_view databaseName) override {
    return postgresCatalogQuery(name, databaseName);
  }

  bool foldsNames() const override { return true; }
  bool isCatalogColumn(std::string_view word) const override {
    return isPostgresCatalogColumn(word);
  }

  std::unique_ptr<Query> prepare(const std::string &sql, Failure *failure) override;

  PGconn *conn() { return conn_; }

  // A name never used before on this connection.
  std::string nextName(const char *prefix) { return prefix + std::to_string(++names_); }

  // Queues command (a CLOSE or DEALLOCATE) for when no transaction is open:
  // inside one, its failure would abort the client's transaction. A client
  // that never leaves its transaction leaves the oldest ones to the end of
  // the session, which frees everything.
  void forget(std::string command) {
    if (forgotten_.size() >= kMaxForgotten)
      forgotten_.pop_front();
    forgotten_.push_back(std::move(command));
  }

  // Runs a command that send starts (a PQsend... call, true when sent).
  // True with its last result when it succeeds; false with failure.
  template <typename Send> bool command(Send send, PgResult *result, Failure *failure) {
    tidy();
    bool cancelled = false;
    if (!send(conn_)) {
      *failure = postgresFailure(conn_, nullptr, false);
      return false;
    }
    PgResult last = lastResult(conn_, watch_, &cancelled);
    if (!succeeded(last.get())) {
      *failure = postgresFailure(conn_, last.get(), cancelled);
      return false;
    }
    if (result)
      *result = std::move(last);
    return true;
  }

  // A plain command of the server's own, its result thrown away.
  bool simple(const char *sql, Failure *failure) {
    return command([sql](PGconn *c) { return PQsendQuery(c, sql) == 1; }, nullptr, failure);
  }

  // The same for putting things back after a failure, which may have been
  // an interruption: not watched, so not cancelled again.
  void undo(const char *sql) {
    if (PQstatus(conn_) == CONNECTION_OK)
      sendUnwatched(sql);
  }

  WorkWatch *watch() { return watch_; }

  // Charges bytes that a statement holds to the session's memory; false
  // when they do not fit.
  bool charge(std::size_t bytes) { return !budget_ || kelserver::charge(*budget_, bytes); }
  void release(std::size_t bytes) {
    if (budget_)
      kelserver::release(*budget_, bytes);
  }

private:
  // Sends the queued commands while no transaction is open; unwatched, so
  // an interrupted request does not cut them short. They go in one round
  // trip; when one fails (its cursor went with a rolled-back transaction),
  // the others are sent again one by one.
  void tidy() {
    if (forgotten_.empty() || PQtransactionStatus(conn_) != PQTRANS_IDLE)
      return;
    std::string all;
    for (const std::string &command : forgotten_)
      all += command + ";";
    if (!sendUnwatched(all.c_str()) && forgotten_.size() > 1)
      for (const std::string &command : forgotten_)
        sendUnwatched(command.c_str());
    forgotten_.clear();
  }

  // True when sql ran without an error.
  bool sendUnwatched(const char *sql) {
    if (PQsendQuery(conn_, sql) != 1)
      return false;
    bool cancelled = false;
    return succeeded(lastResult(conn_, nullptr, &cancelled).get());
  }

  // Column tables and NOT NULL from the catalogs, where a column is one of
  // a table's.
  void describeTables(const PGresult *description, std::vector<ColumnInfo> *columns);

  PGconn *conn_;
  WorkWatch *watch_ = nullptr;
  MemoryBudget *budget_ = nullptr;
  std::uint64_t names_ = 0;
  std::deque<std::string> forgotten_;
};

PostgresQuery::~PostgresQuery() {
  close();
  owner_.forget("DEALLOCATE " + quoteName(name_));
}

bool PostgresQuery::execute(const std::vector<std::string> &texts, Execution *done,
                            Failure *failure) {
  close();
  *done = Execution{};
  std::vector<std::string> sent;
  sent.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i)
    sent.push_back(i < parameterTypes_.size() ? postgresParameter(parameterTypes_[i], texts[i])
                                              : texts[i]);
  std::vector<const char *> values;
  values.reserve(sent.size());
  for (const std::string &text : sent)
    values.push_back(text.c_str());
  const int count = static_cast<int>(values.size());
  switch (mode_) {
  case Mode::Plain: {
    PgResult result;
    if (!owner_.command(
            [&](PGconn *c) {
              return PQsendQueryPrepared(c, name_.c_str(), count, values.data(), nullptr,
                                         nullptr, 0) == 1;
            },
            &result, failure))
      return false;
    done->changes = std::atoll(PQcmdTuples(result.get()));
    if (PQnfields(result.get()) > 0) {
      // Rows where the description promised none: nothing to read them by.
      done->yieldsRows = true;
    }
    return true;
  }
  case Mode::Cursor:
    if (!declare(values, failure))
      return false;
    if (!fetch(failure)) {
      close();
      return false;
    }
    done->yieldsRows = true;
    done->rowWaiting = PQntuples(batch_.get()) > 0;
    if (!done->rowWaiting)
      close();
    return true;
  case Mode::Held:
  case Mode::Called:
    if (!runHeld(values, failure))
      return false;
    done->yieldsRows = true;
    done->rowWaiting = heldRows_ > 0;
    row_ = 0;
    return true;
  }
  return false;
}

bool PostgresQuery::declare(const std::vector<const char *> &values, Failure *failure) {
  const std::string cursor = owner_.nextName("kel_c");
  const std::string sql =
      "DECLARE " + quoteName(cursor) + " NO SCROLL CURSOR WITH HOLD FOR " + cursorSql_;
  const int count = static_cast<int>(values.size());
  if (!owner_.command(
          [&](PGconn *c) {
            return PQsendQueryParams(c, sql.c_str(), count, parameterTypes_.data(),
                                     values.data(), nullptr, nullptr, 0) == 1;
          },
          nullptr, failure))
    return false;
  cursor_ = cursor;
  batchRows_ = firstBatch_;
  lastBatch_ = false;
  return true;
}

void PostgresQuery::dropBatch() {
  batch_.reset();
  owner_.release(batchBytes_);
  batchBytes_ = 0;
}

bool PostgresQuery::fetch(Failure *failure) {
  dropBatch();
  row_ = 0;
  const std::string sql =
      "FETCH FORWARD " + std::to_string(batchRows_) + " FROM " + quoteName(cursor_);
  PgResult result;
  if (!owner_.command([&](PGconn *c) { return PQsendQuery(c, sql.c_str()) == 1; }, &result,
                      failure))
    return false;
  const int rows = PQntuples(result.get());
  lastBatch_ = rows < batchRows_;
  // The next batch's size from this one's bytes a row.
  if (rows > 0) {
    std::size_t bytes = 0;
    const int fields = PQnfields(result.get());
    for (int r = 0; r < rows; ++r)
      for (int f = 0; f < fields; ++f)
        bytes += static_cast<std::size_t>(PQgetlength(result.get(), r, f)) + 16;
    const std::size_t perRow = std::max<std::size_t>(bytes / static_cast<std::size_t>(rows), 1);
    batchRows_ = static_cast<int>(
        std::clamp<std::size_t>(kBatchBytes / perRow, 1, static_cast<std::size_t>(kMaxBatchRows)));
  }
  if (!owner_.charge(PQresultMemorySize(result.get()))) {
    *failure = failureOf(errors::kSessionMemory);
    return false;
  }
  batchBytes_ = PQresultMemorySize(result.get());
  batch_ = std::move(result);
  return true;
}

bool PostgresQuery::runHeld(const std::vector<const char *> &values, Failure *failure) {
  PGconn *conn = owner_.conn();
  // A procedure may end transactions itself, so it runs as it is; it
  // yields one row.
  const bool wrapped = mode_ == Mode::Held;
  const bool own = wrapped && PQtransactionStatus(conn) == PQTRANS_IDLE;
  if (wrapped && !owner_.simple(own ? "BEGIN" : "SAVEPOINT kel_held", failure))
    return false;
  if (PQsendQueryPrepared(conn, name_.c_str(), static_cast<int>(values.size()), values.data(),
                          nullptr, nullptr, 0) != 1) {
    *failure = postgresFailure(conn, nullptr, false);
    return false;
  }
  PQsetSingleRowMode(conn);
  bool cancelled = false, overflow = false;
  PgResult error;
  const std::size_t fields = columns_.size();
  for (;;) {
    PgResult result = nextResult(conn, owner_.watch(), &cancelled);
    if (!result)
      break;
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_SINGLE_TUPLE && !overflow && !error) {
      for (std::size_t f = 0; f < fields; ++f) {
        const int column = static_cast<int>(f);
        const bool isNull = PQgetisnull(result.get(), 0, column) != 0;
        held_.emplace_back(isNull ? "" : PQgetvalue(result.get(), 0, column),
                           static_cast<std::size_t>(PQgetlength(result.get(), 0, column)));
        heldNull_.push_back(isNull);
        const std::size_t cost = held_.back().size() + kHeldValueOverhead;
        if (!owner_.charge(cost)) {
          overflow = true;
          break;
        }
        heldBytes_ += cost;
      }
      ++heldRows_;
      if (overflow)
        cancelCommand(conn);
    } else if (!succeeded(result.get()) && !error) {
      error = std::move(result);
    }
    if (PQstatus(conn) == CONNECTION_BAD)
      break;
  }
  if (overflow) {
    dropHeld();
    if (wrapped)
      owner_.undo(own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT kel_held");
    if (wrapped && !own)
      owner_.undo("RELEASE SAVEPOINT kel_held");
    *failure = failureOf(kHeldTooLarge);
    return false;
  }
  if (error || PQstatus(conn) == CONNECTION_BAD) {
    *failure = postgresFailure(conn, error.get(), cancelled);
    dropHeld();
    // Inside the client's transaction an error leaves it aborted, as
    // PostgreSQL does; a transaction of our own is ended.
    if (own)
      owner_.undo("ROLLBACK");
    return false;
  }
  if (wrapped && !owner_.simple(own ? "COMMIT" : "RELEASE SAVEPOINT kel_held", failure)) {
    dropHeld();
    if (own)
      owner_.undo("ROLLBACK");
    return false;
  }
  return true;
}

void PostgresQuery::dropHeld() {
  owner_.release(heldBytes_);
  held_.clear();
  held_.shrink_to_fit();
  heldNull_.clear();
  heldNull_.shrink_to_fit();
  heldBytes_ = 0;
  heldRows_ = 0;
  row_ = 0;
}

Step PostgresQuery::next(Failure *failure) {
  if (mode_ == Mode::Held || mode_ == Mode::Called) {
    if (++row_ < heldRows_)
      return Step::Row;
    close();
    return Step::End;
  }
  if (!batch_)
    return Step::End;
  if (++row_ < PQntuples(batch_.get()))
    return Step::Row;
  if (lastBatch_) {
    close();
    return Step::End;
  }
  if (!fetch(failure)) {
    close();
    return Step::Failed;
  }
  if (PQntuples(batch_.get()) == 0) {
    close();
    return Step::End;
  }
  return Step::Row;
}

Cell PostgresQuery::cell(std::size_t column) {
  const ColumnType &type = columns_[column].type;
  if (mode_ == Mode::Held || mode_ == Mode::Called) {
    const std::size_t at = static_cast<std::size_t>(row_) * columns_.size() + column;
    if (at >= held_.size() || heldNull_[at])
      return Cell{};
    return postgresCell(type, held_[at], &scratch_);
  }
  const int field = static_cast<int>(column);
  if (!batch_ || row_ >= PQntuples(batch_.get()) || field >= PQnfields(batch_.get()) ||
      PQgetisnull(batch_.get(), row_, field))
    return Cell{};
  return postgresCell(type,
                      std::string_view(PQgetvalue(batch_.get(), row_, field),
                                       static_cast<std::size_t>(
                                           PQgetlength(batch_.get(), row_, field))),
                      &scratch_);
}

void PostgresQuery::close() {
  if (!cursor_.empty()) {
    owner_.forget("CLOSE " + quoteName(cursor_));
    cursor_.clear();
  }
  dropBatch();
  row_ = 0;
  dropHeld();
}

void PostgresConnection::describeTables(const PGresult *description,
                                        std::vector<ColumnInfo> *columns) {
  std::string oids;
  for (int f = 0; f < PQnfields(description); ++f) {
    const Oid table = PQftable(description, f);
    if (table != InvalidOid)
      oids += (oids.empty() ? "" : ",") + std::to_string(table);
  }
  if (oids.empty() || PQtransactionStatus(conn_) == PQTRANS_INERROR)
    return;
  const std::string list = "{" + oids + "}";
  const char *values[] = {list.c_str()};
  PgResult found;
  Failure ignored;
  if (!command(
          [&](PGconn *c) {
            return PQsendQueryParams(
                       c,
                       "SELECT a.attrelid, a.attnum, c.relname, a.attnotnull "
                       "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c "
                       "ON c.oid = a.attrelid "
                       "WHERE a.attrelid = ANY ($1::pg_catalog.oid[]) AND a.attnum > 0",
                       1, nullptr, values, nullptr, nullptr, 0) == 1;
          },
          &found, &ignored))
    return;
  for (int f = 0; f < PQnfields(description); ++f) {
    const std::string table = std::to_string(PQftable(description, f));
    const std::string number = std::to_string(PQftablecol(description, f));
    for (int r = 0; r < PQntuples(found.get()); ++r) {
      if (table != PQgetvalue(found.get(), r, 0) || number != PQgetvalue(found.get(), r, 1))
        continue;
      ColumnInfo &info = (*columns)[static_cast<std::size_t>(f)];
      info.table = PQgetvalue(found.get(), r, 2);
      info.nullable = std::string_view(PQgetvalue(found.get(), r, 3)) == "t" ? 0 : 1;
      info.updatable = 1;
    }
  }
}

std::unique_ptr<Query> PostgresConnection::prepare(const std::string &sql, Failure *failure) {
  const Shape shape = shapeOf(sql);
  if (shape.several) {
    *failure = failureOf(errors::kSeveralStatements);
    return nullptr;
  }
  if (shape.tokens.empty()) {
    *failure = failureOf(errors::kEmptyCommand);
    return nullptr;
  }
  if (isWord(shape.tokens[0], "COPY")) {
    *failure = Failure{"37000", 0, "COPY from or to the client is not available"};
    return nullptr;
  }
  const std::string text = sql.substr(0, shape.end);
  const std::string name = nextName("kel_s");
  if (!command(
          [&](PGconn *c) {
            return PQsendPrepare(c, name.c_str(), text.c_str(), 0, nullptr) == 1;
          },
          nullptr, failure))
    return nullptr;
  PgResult description;
  if (!command([&](PGconn *c) { return PQsendDescribePrepared(c, name.c_str()) == 1; },
               &description, failure)) {
    forget("DEALLOCATE " + quoteName(name));
    return nullptr;
  }
  std::vector<Oid> parameterTypes;
  for (int i = 0; i < PQnparams(description.get()); ++i)
    parameterTypes.push_back(PQparamtype(description.get(), i));
  std::vector<ColumnInfo> columns;
  const int fields = PQnfields(description.get());
  for (int f = 0; f < fields; ++f) {
    ColumnInfo info;
    const std::string_view fieldName = PQfname(description.get(), f);
    info.name = fieldName == "?column?" ? "" : std::string(fieldName);
    info.type = postgresColumnType(PQftype(description.get(), f), PQfmod(description.get(), f));
    info.nullable = 2;
    info.updatable = 0;
    columns.push_back(std::move(info));
  }
  describeTables(description.get(), &columns);
  const Mode mode = fields == 0                     ? Mode::Plain
                    : fitsCursor(shape.tokens)        ? Mode::Cursor
                    : isWord(shape.tokens[0], "CALL") ? Mode::Called
                                                      : Mode::Held;
  return std::make_unique<PostgresQuery>(
      *this, name, mode == Mode::Cursor ? cursorQuery(text, description.get()) : text, mode,
      firstBatchRows(description.get()), std::move(parameterTypes), std::move(columns));
}

class PostgresEngine : public Engine {
public:
  explicit PostgresEngine(std::string conninfo) : conninfo_(std::move(conninfo)) {}

  bool checkCredentials(const LoginFields &fields, WireClock::time_point deadline,
                        LoginTicket *ticket, Failure *failure) override {
    const auto left =
        std::chrono::duration_cast<std::chrono::seconds>(deadline - WireClock::now()).count();
    PGconn *conn = connectAsClient(conninfo_, fields, static_cast<int>(std::max<long long>(left, 1)),
                                   failure);
    if (!conn)
      return false;
    ticket->connection = std::make_unique<PostgresConnection>(conn);
    return true;
  }

  std::unique_ptr<Connection> open(const LoginFields &, LoginTicket &ticket, WorkWatch *watch,
                                   MemoryBudget *budget, Failure *failure) override {
    if (!ticket.connection) {
      *failure = failureOf(errors::kCannotOpenDatabase);
      return nullptr;
    }
    static_cast<PostgresConnection *>(ticket.connection.get())->watchWith(watch, budget);
    return std::move(ticket.connection);
  }

private:
  const std::string conninfo_;
};

} // namespace

std::unique_ptr<Engine> makePostgresEngine(const std::string &conninfo) {
  return std::make_unique<PostgresEngine>(conninfo);
}

} // namespace kelserver
