// postgres_engine.cpp - prepared statements, cursors and logins over libpq.
#include "postgres_engine.h"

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
constexpr int kFirstBatchRows = 64;
constexpr int kMaxBatchRows = 1000;
// Bytes of rows one session holds from statements read without a cursor.
constexpr std::size_t kMaxHeldBytes = 16u << 20;
// What one held value costs beyond its characters.
constexpr std::size_t kHeldValueOverhead = sizeof(std::string) + 1;

constexpr ErrorText kHeldTooLarge{
    "S1001", "Session memory limit exceeded: the statement's rows are held in memory without a "
             "cursor and passed the bound; the statement was undone"};

// How a statement's rows are read.
enum class Mode {
  Plain,  // no rows: a command
  Cursor, // through a WITH HOLD cursor, batch by batch
  Held,   // all rows held, within kMaxHeldBytes (RETURNING, SHOW, EXPLAIN)
};

bool isWordToken(const Token &token, std::string_view upperWord) {
  return isWord(token, upperWord);
}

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
    if (isWordToken(token, upperWord))
      return true;
  return false;
}

// A statement that a cursor can hold: a query without locking clauses or
// data-modifying parts.
bool fitsCursor(const std::vector<Token> &tokens) {
  if (tokens.empty())
    return false;
  const Token &first = tokens[0];
  const bool query = isWordToken(first, "SELECT") || isWordToken(first, "VALUES") ||
                     isWordToken(first, "TABLE") || isWordToken(first, "WITH") ||
                     first.text == "(";
  if (!query)
    return false;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
    if (isWordToken(tokens[i], "FOR") &&
        (isWordToken(tokens[i + 1], "UPDATE") || isWordToken(tokens[i + 1], "SHARE") ||
         isWordToken(tokens[i + 1], "NO") || isWordToken(tokens[i + 1], "KEY")))
      return false;
  return !(isWordToken(first, "WITH") &&
           (hasWord(tokens, "INSERT") || hasWord(tokens, "UPDATE") ||
            hasWord(tokens, "DELETE") || hasWord(tokens, "MERGE")));
}

std::string quoteName(const std::string &name) { return "\"" + name + "\""; }

class PostgresConnection;

class PostgresQuery : public Query {
public:
  PostgresQuery(PostgresConnection &owner, std::string name, std::string sql, Mode mode,
                std::vector<Oid> parameterTypes, std::vector<ColumnInfo> columns)
      : owner_(owner), name_(std::move(name)), sql_(std::move(sql)), mode_(mode),
        parameterTypes_(std::move(parameterTypes)), columns_(std::move(columns)) {}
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

  PostgresConnection &owner_;
  const std::string name_; // of the prepared statement
  const std::string sql_;
  Mode mode_;
  const std::vector<Oid> parameterTypes_;
  const std::vector<ColumnInfo> columns_;

  std::string cursor_; // the open cursor's name, empty when none
  PgResult batch_;
  int row_ = 0;        // in the batch or among the held rows
  int batchRows_ = kFirstBatchRows;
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

  void watchWith(WorkWatch *watch) { watch_ = watch; }

  SqlFlavor flavor() const override { return SqlFlavor::Postgres; }

  std::string catalogQuery(std::string_view, std::string_view) override { return ""; }

  std::unique_ptr<Query> prepare(const std::string &sql, Failure *failure) override;

  PGconn *conn() { return conn_; }

  // A name never used before on this connection.
  std::string nextName(const char *prefix) { return prefix + std::to_string(++names_); }

  // Queues command (a CLOSE or DEALLOCATE) for when no transaction is open:
  // inside one, its failure would abort the client's transaction.
  void forget(std::string command) { forgotten_.push_back(std::move(command)); }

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

  WorkWatch *watch() { return watch_; }

  // Rows held by this connection's statements, in bytes.
  std::size_t held = 0;

private:
  // Sends the queued commands while no transaction is open; unwatched, so
  // an interrupted request does not cut them short.
  void tidy() {
    if (forgotten_.empty() || PQtransactionStatus(conn_) != PQTRANS_IDLE)
      return;
    while (!forgotten_.empty()) {
      const std::string next = std::move(forgotten_.front());
      forgotten_.pop_front();
      if (PQsendQuery(conn_, next.c_str()) != 1)
        break;
      bool cancelled = false;
      lastResult(conn_, nullptr, &cancelled);
    }
  }

  // Column tables and NOT NULL from the catalogs, where a column is one of
  // a table's.
  void describeTables(const PGresult *description, std::vector<ColumnInfo> *columns);

  PGconn *conn_;
  WorkWatch *watch_ = nullptr;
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
  std::vector<const char *> values;
  values.reserve(texts.size());
  for (const std::string &text : texts)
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
      "DECLARE " + quoteName(cursor) + " NO SCROLL CURSOR WITH HOLD FOR " + sql_;
  const int count = static_cast<int>(values.size());
  if (!owner_.command(
          [&](PGconn *c) {
            return PQsendQueryParams(c, sql.c_str(), count, parameterTypes_.data(),
                                     values.data(), nullptr, nullptr, 0) == 1;
          },
          nullptr, failure))
    return false;
  cursor_ = cursor;
  batchRows_ = kFirstBatchRows;
  lastBatch_ = false;
  return true;
}

bool PostgresQuery::fetch(Failure *failure) {
  batch_.reset();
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
  batch_ = std::move(result);
  return true;
}

bool PostgresQuery::runHeld(const std::vector<const char *> &values, Failure *failure) {
  PGconn *conn = owner_.conn();
  const bool own = PQtransactionStatus(conn) == PQTRANS_IDLE;
  if (!owner_.simple(own ? "BEGIN" : "SAVEPOINT kel_held", failure))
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
        heldBytes_ += cost;
        owner_.held += cost;
      }
      ++heldRows_;
      if (owner_.held > kMaxHeldBytes) {
        overflow = true;
        cancelCommand(conn);
      }
    } else if (!succeeded(result.get()) && !error) {
      error = std::move(result);
    }
    if (PQstatus(conn) == CONNECTION_BAD)
      break;
  }
  if (overflow) {
    dropHeld();
    Failure ignored;
    owner_.simple(own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT kel_held", &ignored);
    if (!own)
      owner_.simple("RELEASE SAVEPOINT kel_held", &ignored);
    *failure = failureOf(kHeldTooLarge);
    return false;
  }
  if (error || PQstatus(conn) == CONNECTION_BAD) {
    *failure = postgresFailure(conn, error.get(), cancelled);
    dropHeld();
    Failure ignored;
    // Inside the client's transaction an error leaves it aborted, as
    // PostgreSQL does; a transaction of our own is ended.
    if (own && PQstatus(conn) != CONNECTION_BAD)
      owner_.simple("ROLLBACK", &ignored);
    return false;
  }
  if (!owner_.simple(own ? "COMMIT" : "RELEASE SAVEPOINT kel_held", failure)) {
    dropHeld();
    return false;
  }
  return true;
}

void PostgresQuery::dropHeld() {
  owner_.held -= std::min(owner_.held, heldBytes_);
  held_.clear();
  held_.shrink_to_fit();
  heldNull_.clear();
  heldNull_.shrink_to_fit();
  heldBytes_ = 0;
  heldRows_ = 0;
  row_ = 0;
}

Step PostgresQuery::next(Failure *failure) {
  if (mode_ == Mode::Held) {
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
  if (mode_ == Mode::Held) {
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
  batch_.reset();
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
  if (isWordToken(shape.tokens[0], "COPY")) {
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
  const Mode mode = fields == 0 ? Mode::Plain : fitsCursor(shape.tokens) ? Mode::Cursor : Mode::Held;
  return std::make_unique<PostgresQuery>(*this, name, text, mode, std::move(parameterTypes),
                                         std::move(columns));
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
                                   Failure *failure) override {
    if (!ticket.connection) {
      *failure = failureOf(errors::kCannotOpenDatabase);
      return nullptr;
    }
    static_cast<PostgresConnection *>(ticket.connection.get())->watchWith(watch);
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
