// statement.cpp - prepare, execute, cursor and values over a backend query.
#include "statement.h"

#include <algorithm>
#include <limits>

namespace kelserver {

namespace {

// The backend's descriptions with the dialect's names; catalog results are
// nobody's table.
void describeColumns(Statement &statement) {
  // Column i of the backend is column number i+1 here, for both the translation's renames and the
  // fallback name, so an unnamed third column becomes COL3.
  const std::vector<ColumnInfo> &described = statement.prepared->columns();
  statement.columns.clear();
  for (std::size_t i = 0; i < described.size(); ++i) {
    ColumnInfo info = described[i];
    const int number = static_cast<int>(i + 1);
    const auto named = statement.translation.columnNames.find(number);
    if (named != statement.translation.columnNames.end())
      info.name = named->second;
    if (info.name.empty())
      info.name = "COL" + std::to_string(number);
    // A column with no table, and every column of a catalog query, loses its table and gets
    // nullable 2 and updatable 0, whatever the backend described.
    if (info.table.empty() || statement.translation.readsCatalog) {
      info.table.clear();
      info.nullable = 2;
      info.updatable = 0;
    }
    statement.columns.push_back(std::move(info));
  }
}

// Returns the statement to unprepared with no cursor; translation and boundTexts are left as they
// are, which is how texts bound before a prepare survive it.
void release(Statement &statement) {
  statement.prepared.reset();
  statement.columns.clear();
  statement.executed = false;
  statement.cursor = CursorState::Closed;
  statement.currentRow = 0;
  statement.rowCount = -1;
}

} // namespace

// Statement 7 with no name set is SQL_CUR7.
std::string cursorNameOf(const Statement &statement) {
  return statement.cursorName.empty() ? "SQL_CUR" + std::to_string(statement.id)
                                      : statement.cursorName;
}

bool prepareStatement(Connection &connection, std::string_view databaseName,
                      Statement &statement, std::string_view text, Failure *failure) {
  // Released before translating, so a failed translate or prepare leaves the statement unprepared
  // rather than still holding the previous query.
  release(statement);
  DialectRules rules;
  rules.flavor = connection.flavor();
  rules.catalogQuery = [&connection](std::string_view name, std::string_view database) {
    return connection.catalogQuery(name, database);
  };
  // isCatalogColumn is set only for connections that fold names; otherwise rules keeps its
  // default.
  if (connection.foldsNames())
    rules.isCatalogColumn = [&connection](std::string_view word) {
      return connection.isCatalogColumn(word);
    };
  if (!translate(text, databaseName, rules, &statement.translation, failure))
    return false;
  statement.prepared = connection.prepare(statement.translation.sql, failure);
  if (!statement.prepared)
    return false;
  // Described already at prepare so describeColumn works before any execution; execution may
  // describe them again.
  describeColumns(statement);
  return true;
}

bool executeStatement(Statement &statement, Failure *failure) {
  // The texts are taken out before any check, so every return below, failures included, leaves
  // nothing bound for the next execution.
  std::vector<std::string> texts = std::move(statement.boundTexts);
  // A moved-from vector is only guaranteed valid, not empty, hence the clear.
  statement.boundTexts.clear();
  if (!statement.prepared) {
    *failure = failureOf(errors::kNotPrepared);
    return false;
  }
  // Any earlier result is closed before the backend runs again.
  closeCursor(statement);
  statement.executed = false;
  const std::size_t expected = statement.prepared->parameterCount();
  // E.g. two parameters and one bound text fail with "2 expected, 1 bound".
  if (texts.size() != expected) {
    *failure = failureOf(errors::kWrongParameterCount,
                         std::to_string(expected) + " expected, " +
                             std::to_string(texts.size()) + " bound");
    return false;
  }
  Execution done;
  if (!statement.prepared->execute(texts, &done, failure))
    return false;
  // The backend has already stepped onto the first row, so columns are described again, now able
  // to use real values; the cursor waits before that row and the row count stays unknown.
  if (done.rowWaiting) {
    describeColumns(statement);
    statement.cursor = CursorState::BeforeFirst;
    statement.rowCount = -1;
  } else {
    // No waiting row: a query that yields rows but had none is at its end with count 0; anything
    // else closes the cursor and reports its changes, capped so 3000000000 becomes 2147483647.
    statement.cursor = done.yieldsRows ? CursorState::AtEnd : CursorState::Closed;
    statement.rowCount =
        done.yieldsRows ? 0
                        : static_cast<std::int32_t>(std::min<std::int64_t>(
                              done.changes, std::numeric_limits<std::int32_t>::max()));
  }
  statement.executed = true;
  return true;
}

std::int32_t advanceCursor(Statement &statement, Failure *failure) {
  switch (statement.cursor) {
  case CursorState::Closed:
    *failure = failureOf(errors::kNoCursor);
    return -1;
  case CursorState::AtEnd:
    return 0;
  // The first row was fetched by execution, so it is handed out as row 1 without asking the
  // backend.
  case CursorState::BeforeFirst:
    statement.cursor = CursorState::OnRow;
    statement.currentRow = 1;
    return 1;
  case CursorState::OnRow:
    break;
  }
  const Step step = statement.prepared->next(failure);
  // Once currentRow reaches INT32_MAX a further row is treated as the end, so row ids never
  // overflow and rowCount records the rows handed out.
  if (step == Step::Row && statement.currentRow < std::numeric_limits<std::int32_t>::max())
    return ++statement.currentRow;
  if (step == Step::End || step == Step::Row) {
    statement.rowCount = statement.currentRow;
    statement.cursor = CursorState::AtEnd;
    statement.currentRow = 0;
    statement.prepared->close();
    return 0;
  }
  // Any other step is taken as a backend failure; the cursor closes and -1 tells the caller to
  // read failure.
  closeCursor(statement);
  return -1;
}

// Only the cursor ends; prepared, columns, executed and rowCount are kept.
void closeCursor(Statement &statement) {
  if (statement.prepared)
    statement.prepared->close();
  statement.cursor = CursorState::Closed;
  statement.currentRow = 0;
}

bool describeColumn(const Statement &statement, std::int32_t column, const ColumnInfo **info,
                    Failure *failure) {
  if (!statement.prepared) {
    *failure = failureOf(errors::kNotPrepared);
    return false;
  }
  if (column < 1 || static_cast<std::size_t>(column) > statement.columns.size()) {
    *failure = failureOf(errors::kInvalidColumn);
    return false;
  }
  *info = &statement.columns[static_cast<std::size_t>(column - 1)];
  return true;
}

bool readValue(const Statement &statement, std::int32_t rowId, std::int32_t column,
               EncodedValue *value, Failure *failure) {
  // Checks run in order: no current row, then a different row id, then a bad column.
  if (statement.cursor != CursorState::OnRow) {
    *failure = failureOf(errors::kNoCurrentRow);
    return false;
  }
  if (rowId != statement.currentRow) {
    *failure = failureOf(errors::kNotCurrentRow);
    return false;
  }
  if (column < 1 || static_cast<std::size_t>(column) > statement.columns.size()) {
    *failure = failureOf(errors::kInvalidColumn);
    return false;
  }
  const auto i = static_cast<std::size_t>(column - 1);
  *value = encodeValue(statement.columns[i].type, statement.prepared->cell(i));
  return true;
}

} // namespace kelserver
