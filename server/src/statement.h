// statement.h - one client statement: its backend statement, bound texts,
// result columns and cursor.
//
// Cursors run forward only. Executing moves to the first row at once, so
// errors surface at execution and an expression column can be described
// from its first value. Row ids count the rows of a result from 1; only the
// current row's values can be read.
#ifndef KELSERVER_STATEMENT_H
#define KELSERVER_STATEMENT_H

#include "column_type.h"
#include "dialect.h"
#include "engine.h"
#include "failure.h"
#include "value_encoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelserver {

enum class CursorState {
  Closed,      // no result to read
  BeforeFirst, // executed; the first row waits in the backend
  OnRow,       // currentRow can be read
  AtEnd,       // every row was passed
};

struct Statement {
  std::int32_t id = 0;
  std::string cursorName; // empty: the default name
  std::unique_ptr<Query> prepared;
  Translation translation;
  std::vector<std::string> boundTexts; // bound since the last execution
  std::vector<ColumnInfo> columns;
  bool executed = false;
  CursorState cursor = CursorState::Closed;
  std::int32_t currentRow = 0;
  // Rows changed by the last execution; for a result, -1 until the cursor
  // reached its end, then the number of rows.
  std::int32_t rowCount = -1;
};

// The cursor name: the one set, or SQL_CUR followed by the statement id.
std::string cursorNameOf(const Statement &statement);

// Translates and prepares text (one SQL statement) in place of whatever
// the statement held; bound texts stay. False with failure on a dialect or
// SQL error, leaving the statement unprepared.
bool prepareStatement(Connection &connection, std::string_view databaseName,
                      Statement &statement, std::string_view text, Failure *failure);

// Runs the prepared statement with the bound texts as its parameters, in
// order, and forgets them. An open cursor is closed first. False with
// failure when nothing is prepared, the count of texts differs from the
// count of parameters, or the backend fails.
bool executeStatement(Statement &statement, Failure *failure);

// Moves to the next row: its row id, 0 after the last row, or -1 with
// failure when no cursor is open or the backend fails.
std::int32_t advanceCursor(Statement &statement, Failure *failure);

// Ends the result; the prepared statement stays for another execution.
void closeCursor(Statement &statement);

// Column number (from 1) of the prepared statement. False with failure when
// nothing is prepared or there is no such column.
bool describeColumn(const Statement &statement, std::int32_t column, const ColumnInfo **info,
                    Failure *failure);

// The value of column (from 1) in row rowId, which must be the current row.
bool readValue(const Statement &statement, std::int32_t rowId, std::int32_t column,
               EncodedValue *value, Failure *failure);

} // namespace kelserver

#endif
