// database.cpp - every call into keldbc.h that kelsql makes.
#include "database.h"

#include "interrupt.h"
#include "link_socket.h"
#include "value_text.h"

namespace kelsql {

namespace {

// Moves the records a successful call left queued into outcome's warnings,
// for the value at row (from 1) and column when it was a value's call.
// Records of another class are kept as they are, as warnings too: the call
// succeeded.
void takeWarnings(Outcome *outcome, std::size_t row = 0, const std::string &column = "") {
  std::vector<QueuedError> records;
  takeQueuedErrors(&records);
  for (QueuedError &record : records)
    outcome->warnings.push_back({std::move(record), row, column});
}

// Reads the result of the command just executed on link's statement into
// outcome: the columns, then row after row, each value by its row id.
bool readResult(const Link &link, Outcome *outcome, const RowProgress &progress) {
  takeWarnings(outcome);
  const std::int32_t columns = KelDBC_ColCount(link.handle, link.statement);
  if (columns < 0)
    return false;
  if (columns == 0) {
    const std::int32_t changed = KelDBC_RowCount(link.handle, link.statement);
    if (changed < 0)
      return false;
    outcome->rowsChanged = changed;
    return true;
  }

  ResultTable &table = outcome->table;
  for (std::int32_t c = 1; c <= columns; ++c) {
    char name[33], owner[33], typeName[33];
    std::int32_t nullable = 0, updatable = 0, sqlType = 0, precision = 0, scale = 0;
    if (!KelDBC_GetColAttr(link.handle, link.statement, c, name, owner, typeName, &nullable,
                           &updatable, &sqlType, &precision, &scale))
      return false;
    table.columns.push_back({name, sqlType});
  }
  outcome->hasResult = true;

  for (;;) {
    const std::int32_t row = KelDBC_CursorNext(link.handle, link.statement);
    if (row < 0)
      return false;
    if (row == 0)
      return true;
    takeWarnings(outcome);
    if (interruptPending()) {
      outcome->interrupted = true;
      return false;
    }
    std::vector<Cell> cells;
    cells.reserve(static_cast<std::size_t>(columns));
    for (std::int32_t c = 1; c <= columns; ++c) {
      unsigned char buffer[kValueBufferSize] = {};
      std::int32_t sqlType = 0;
      const std::int32_t got = KelDBC_GetValue(link.handle, link.statement, row, c, &sqlType, buffer);
      if (got < 0)
        return false;
      cells.push_back(got == 0 ? Cell() : Cell(valueText(sqlType, buffer)));
      const std::size_t before = outcome->warnings.size();
      takeWarnings(outcome, table.rows.size() + 1, table.columns[static_cast<std::size_t>(c - 1)].name);
      if (outcome->warnings.size() > before)
        table.flagged.emplace_back(table.rows.size(), static_cast<std::size_t>(c - 1));
    }
    table.rows.push_back(std::move(cells));
    if (progress && table.rows.size() % kRowsPerProgress == 0)
      progress(table.rows.size());
  }
}

// Finishes a command whose execution gave executed: reads its result when
// it succeeded (with progress as rows come), collects the errors, and
// closes the cursor either way.
Outcome finish(const Link &link, bool executed, const RowProgress &progress = {}) {
  Outcome outcome;
  outcome.ok = executed && readResult(link, &outcome, progress);
  if (outcome.ok)
    takeWarnings(&outcome);
  else
    takeQueuedErrors(&outcome.errors);
  if (!outcome.ok)
    outcome.hasResult = false;
  KelDBC_CloseCursor(link.handle, link.statement);
  return outcome;
}

} // namespace

bool startLibrary(int connectTimeout, std::vector<QueuedError> *errors) {
  if (!KelDBC_Init(nullptr)) {
    takeQueuedErrors(errors);
    return false;
  }
  KelDBC_SetTimeout(connectTimeout, 0, 0);
  return true;
}

void stopLibrary() { KelDBC_Stop(); }

bool openLink(const ConnectionOptions &options, const std::string &password, Link *link,
              std::vector<QueuedError> *errors) {
  const std::vector<int> before = openSockets();
  link->handle = KelDBC_Connect(options.server.c_str(), options.recordMode ? 1 : 0,
                                options.database.c_str(), options.location.c_str(),
                                options.user.c_str(), password.c_str(), options.create ? 1 : 0);
  if (link->handle == nullptr) {
    takeQueuedErrors(errors);
    return false;
  }
  link->socket = newConnectedSocket(before);
  link->statement = KelDBC_CreateStm(link->handle);
  if (link->statement == 0) {
    takeQueuedErrors(errors);
    KelDBC_Disconnect(link->handle);
    link->handle = nullptr;
    return false;
  }
  return true;
}

void closeLink(Link *link) {
  if (link->handle == nullptr)
    return;
  KelDBC_DeleteStm(link->handle, link->statement);
  KelDBC_Disconnect(link->handle);
  *link = Link{};
}

void dropLink(Link *link) {
  if (link->handle != nullptr)
    KelDBC_Disconnect(link->handle);
  *link = Link{};
}

Outcome runSql(const Link &link, const std::string &sql, const RowProgress &progress) {
  const bool executed = KelDBC_ExecDirect(link.handle, link.statement, sql.c_str()) != 0;
  return finish(link, executed, progress);
}

namespace {

// Binds values one by one. On a refusal its errors are appended and the
// texts bound so far are dropped by an execution that must fail (its own
// errors discarded), so no later statement gets them.
bool bindAll(const Link &link, const std::vector<std::string> &values,
             std::vector<QueuedError> *errors) {
  for (const std::string &value : values) {
    if (KelDBC_BindParam(link.handle, link.statement, value.c_str()))
      continue;
    takeQueuedErrors(errors);
    KelDBC_Execute(link.handle, link.statement);
    std::vector<QueuedError> discarded;
    takeQueuedErrors(&discarded);
    return false;
  }
  return true;
}

} // namespace

Outcome runBound(const Link &link, const std::string &sql, const std::vector<std::string> &values) {
  if (!KelDBC_Prepare(link.handle, link.statement, sql.c_str()))
    return finish(link, false);
  Outcome outcome;
  if (!bindAll(link, values, &outcome.errors)) {
    KelDBC_CloseCursor(link.handle, link.statement);
    return outcome;
  }
  return finish(link, KelDBC_Execute(link.handle, link.statement) != 0);
}

bool prepare(const Link &link, const std::string &sql, std::vector<QueuedError> *errors) {
  if (KelDBC_Prepare(link.handle, link.statement, sql.c_str()))
    return true;
  takeQueuedErrors(errors);
  return false;
}

long executeBound(const Link &link, const std::vector<std::string> &values,
                  std::vector<QueuedError> *errors) {
  if (!bindAll(link, values, errors))
    return -1;
  long changed = -1;
  if (KelDBC_Execute(link.handle, link.statement))
    changed = KelDBC_RowCount(link.handle, link.statement);
  if (changed < 0)
    takeQueuedErrors(errors);
  KelDBC_CloseCursor(link.handle, link.statement);
  return changed;
}

Outcome runTableListing(const Link &link) {
  const bool executed = KelDBC_SelTables(link.handle, link.statement) != 0;
  return finish(link, executed);
}

Outcome runColumnListing(const Link &link, const std::string &table) {
  // The library puts the name between single quotes as it is; doubling a
  // quote in it keeps the command well-formed.
  std::string quoted;
  for (char c : table) {
    quoted += c;
    if (c == '\'')
      quoted += '\'';
  }
  const bool executed = KelDBC_SelColumns(link.handle, link.statement, quoted.c_str()) != 0;
  return finish(link, executed);
}

namespace {

std::vector<std::string> firstColumn(const Outcome &outcome) {
  std::vector<std::string> values;
  if (!outcome.ok || !outcome.hasResult)
    return values;
  for (const std::vector<Cell> &row : outcome.table.rows)
    if (!row.empty() && row[0])
      values.push_back(*row[0]);
  return values;
}

} // namespace

CatalogNames readCatalogNames(const Link &link) {
  CatalogNames names;
  names.loaded = true;
  names.tables = firstColumn(runSql(
      link, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
  names.columns = firstColumn(runSql(
      link, "SELECT DISTINCT c.name FROM sqlite_master AS m, pragma_table_info(m.name) AS c "
            "WHERE m.type IN ('table', 'view') ORDER BY c.name"));
  return names;
}

} // namespace kelsql
