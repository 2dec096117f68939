// statement.cpp - prepare, execute, cursor and values over SQLite.
#include "statement.h"

#include "sql_state.h"
#include "tokenizer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kelserver {

namespace {

bool isIntegerDeclaration(const char *declared) {
  return declared && sqlite3_stricmp(declared, "INTEGER") == 0;
}

// Whether a table column may hold NULLs, from SQLite's schema.
std::int8_t nullability(sqlite3 *db, sqlite3_stmt *prepared, int i) {
  const char *database = sqlite3_column_database_name(prepared, i);
  const char *table = sqlite3_column_table_name(prepared, i);
  const char *origin = sqlite3_column_origin_name(prepared, i);
  const char *declared = nullptr;
  int notNull = 0, primaryKey = 0;
  if (!table || !origin ||
      sqlite3_table_column_metadata(db, database, table, origin, &declared, nullptr, &notNull,
                                    &primaryKey, nullptr) != SQLITE_OK)
    return 2;
  return notNull || (primaryKey && isIntegerDeclaration(declared)) ? 0 : 1;
}

// Describes the columns; with a row waiting, undeclared columns take the
// type of their first value.
void describeColumns(sqlite3 *db, Statement &statement, bool rowWaiting) {
  sqlite3_stmt *prepared = statement.prepared;
  const int count = sqlite3_column_count(prepared);
  statement.columns.clear();
  for (int i = 0; i < count; ++i) {
    ColumnInfo info;
    const auto named = statement.translation.columnNames.find(i + 1);
    const char *name = sqlite3_column_name(prepared, i);
    info.name = named != statement.translation.columnNames.end() ? named->second
                                                                 : (name ? name : "");
    if (info.name.empty())
      info.name = "COL" + std::to_string(i + 1);
    const char *declared = sqlite3_column_decltype(prepared, i);
    info.type = columnTypeOf(declared ? declared : "");
    if (info.type.kind == TypeKind::Untyped && rowWaiting)
      info.type = columnTypeOfStorage(sqlite3_column_type(prepared, i));
    const char *table = sqlite3_column_table_name(prepared, i);
    if (table && !statement.translation.readsCatalog) {
      info.table = table;
      info.nullable = nullability(db, prepared, i);
      info.updatable = 1;
    } else {
      info.nullable = 2;
      info.updatable = 0;
    }
    statement.columns.push_back(std::move(info));
  }
}

// True when the rest of a command holds nothing but blanks and semicolons.
bool onlyBlanks(const char *tail) {
  if (!tail)
    return true;
  for (const Token &token : tokenize(tail))
    if (!isBlank(token) && token.text != ";")
      return false;
  return true;
}

void release(Statement &statement) {
  sqlite3_finalize(statement.prepared);
  statement.prepared = nullptr;
  statement.columns.clear();
  statement.executed = false;
  statement.cursor = CursorState::Closed;
  statement.currentRow = 0;
  statement.rowCount = -1;
}

} // namespace

Statement::Statement(Statement &&other) noexcept
    : id(other.id), cursorName(std::move(other.cursorName)), prepared(other.prepared),
      translation(std::move(other.translation)), boundTexts(std::move(other.boundTexts)),
      columns(std::move(other.columns)), executed(other.executed), cursor(other.cursor),
      currentRow(other.currentRow), rowCount(other.rowCount) {
  other.prepared = nullptr;
}

Statement::~Statement() { sqlite3_finalize(prepared); }

std::string cursorNameOf(const Statement &statement) {
  return statement.cursorName.empty() ? "SQL_CUR" + std::to_string(statement.id)
                                      : statement.cursorName;
}

bool prepareStatement(sqlite3 *db, std::string_view databaseName, Statement &statement,
                      std::string_view text, Failure *failure) {
  release(statement);
  if (!translate(text, databaseName, &statement.translation, failure))
    return false;
  const char *tail = nullptr;
  if (sqlite3_prepare_v2(db, statement.translation.sql.c_str(),
                         static_cast<int>(statement.translation.sql.size()), &statement.prepared,
                         &tail) != SQLITE_OK) {
    *failure = sqliteFailure(db);
    release(statement);
    return false;
  }
  if (!statement.prepared) {
    *failure = failureOf(errors::kEmptyCommand);
    return false;
  }
  if (!onlyBlanks(tail)) {
    *failure = failureOf(errors::kSeveralStatements);
    release(statement);
    return false;
  }
  describeColumns(db, statement, false);
  return true;
}

bool executeStatement(sqlite3 *db, Statement &statement, Failure *failure) {
  std::vector<std::string> texts = std::move(statement.boundTexts);
  statement.boundTexts.clear();
  if (!statement.prepared) {
    *failure = failureOf(errors::kNotPrepared);
    return false;
  }
  closeCursor(statement);
  statement.executed = false;
  sqlite3_stmt *prepared = statement.prepared;
  sqlite3_clear_bindings(prepared);
  const auto expected = static_cast<std::size_t>(sqlite3_bind_parameter_count(prepared));
  if (texts.size() != expected) {
    *failure = failureOf(errors::kWrongParameterCount,
                                  std::to_string(expected) + " expected, " +
                                      std::to_string(texts.size()) + " bound");
    return false;
  }
  for (std::size_t i = 0; i < texts.size(); ++i)
    sqlite3_bind_text(prepared, static_cast<int>(i + 1), texts[i].data(),
                      static_cast<int>(texts[i].size()), SQLITE_TRANSIENT);

  const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
  const int result = sqlite3_step(prepared);
  if (result == SQLITE_ROW) {
    describeColumns(db, statement, true);
    statement.cursor = CursorState::BeforeFirst;
    statement.rowCount = -1;
  } else if (result == SQLITE_DONE) {
    const bool isQuery = sqlite3_column_count(prepared) > 0;
    statement.cursor = isQuery ? CursorState::AtEnd : CursorState::Closed;
    const sqlite3_int64 changes =
        sqlite3_total_changes64(db) == changesBefore ? 0 : sqlite3_changes64(db);
    statement.rowCount = isQuery ? 0
                                 : static_cast<std::int32_t>(std::min<sqlite3_int64>(
                                       changes, std::numeric_limits<std::int32_t>::max()));
    sqlite3_reset(prepared);
  } else {
    *failure = sqliteFailure(db);
    sqlite3_reset(prepared);
    return false;
  }
  statement.executed = true;
  return true;
}

std::int32_t advanceCursor(sqlite3 *db, Statement &statement, Failure *failure) {
  switch (statement.cursor) {
  case CursorState::Closed:
    *failure = failureOf(errors::kNoCursor);
    return -1;
  case CursorState::AtEnd:
    return 0;
  case CursorState::BeforeFirst:
    statement.cursor = CursorState::OnRow;
    statement.currentRow = 1;
    return 1;
  case CursorState::OnRow:
    break;
  }
  const int result = sqlite3_step(statement.prepared);
  if (result == SQLITE_ROW && statement.currentRow < std::numeric_limits<std::int32_t>::max())
    return ++statement.currentRow;
  if (result == SQLITE_DONE || result == SQLITE_ROW) {
    statement.rowCount = statement.currentRow;
    statement.cursor = CursorState::AtEnd;
    statement.currentRow = 0;
    sqlite3_reset(statement.prepared);
    return 0;
  }
  *failure = sqliteFailure(db);
  closeCursor(statement);
  return -1;
}

void closeCursor(Statement &statement) {
  if (statement.prepared)
    sqlite3_reset(statement.prepared);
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
  const int i = column - 1;
  *value = encodeValue(statement.columns[static_cast<std::size_t>(i)].type,
                       sqlite3_column_value(statement.prepared, i));
  return true;
}

} // namespace kelserver
