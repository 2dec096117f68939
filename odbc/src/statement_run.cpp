/*
 * Carries a statement from its SQL text to its results over keldbc. prepareStatement and
 * executeDirect store the escape-translated text and its marker offsets, then executePrepared
 * checks the bindings and either asks for data-at-execution pieces or goes on to finishExecution.
 * finishExecution turns each parameter set into texts through parameterText and hands them to
 * runOnce, which prepares, binds and executes on the server. afterExecution then leaves the
 * statement either with a cursor whose rows nextRow and currentValue read lazily, or with a row
 * count. closeResult undoes that state, and setLocalResult lets rows held by the driver be read in
 * the same way.
 */
#include "statement_run.h"

#include "app_memory.h"
#include "library_gate.h"
#include "param_text.h"
#include "sql_text.h"
#include "text_forms.h"

#include <cstring>

namespace kelodbc {

namespace {

// keldbc's limit for one text request.
const size_t kMaxText = 4080;

// Where parameter b's value for set lies, or null when no buffer is bound. With column-wise
// binding the stride is the element size of the C type; otherwise paramBindType is the row size.
// For example, with a 4-byte element, set 2 lies 8 bytes past the bound address plus the bind
// offset.
char *paramElement(const Stmt &s, const ParamBinding &b, size_t set) {
  if (b.data == nullptr)
    return nullptr;
  // The bind offset shifts every set's address, as SQL_ATTR_PARAM_BIND_OFFSET_PTR does in ODBC.
  SQLLEN offset = appOffset(s.paramBindOffset);
  SQLSMALLINT cType = b.cType == SQL_C_DEFAULT ? defaultCType(b.sqlType) : b.cType;
  SQLLEN size = s.paramBindType == SQL_PARAM_BIND_BY_COLUMN
                    ? cTypeSize(cType, b.bufferLength)
                    : static_cast<SQLLEN>(s.paramBindType);
  return static_cast<char *>(b.data) + offset + static_cast<SQLLEN>(set) * size;
}

// Where parameter b's indicator for set lies, or null; possibly misaligned.
void *paramIndicator(const Stmt &s, const ParamBinding &b, size_t set) {
  if (b.indicator == nullptr)
    return nullptr;
  SQLLEN offset = appOffset(s.paramBindOffset);
  // Column-wise indicators form an array of SQLLEN; row-wise ones share the row's stride.
  SQLLEN size = s.paramBindType == SQL_PARAM_BIND_BY_COLUMN ? static_cast<SQLLEN>(sizeof(SQLLEN))
                                                             : static_cast<SQLLEN>(s.paramBindType);
  return appAddress(b.indicator, offset + static_cast<SQLLEN>(set) * size);
}

// True for SQL_DATA_AT_EXEC and for any SQL_LEN_DATA_AT_EXEC(n) value, which all lie at or below
// the offset constant.
bool isDataAtExec(SQLLEN indicator) {
  return indicator == SQL_DATA_AT_EXEC || indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

// The text of parameter k in set, or nullopt for NULL. False with a
// diagnostic when it cannot be had.
bool parameterText(Stmt &s, size_t k, size_t set, std::optional<std::string> &out) {
  const ParamBinding &b = s.paramBindings[k];
  SQLSMALLINT cType = b.cType == SQL_C_DEFAULT ? defaultCType(b.sqlType) : b.cType;
  const void *indicator = paramIndicator(s, b, set);
  SQLLEN length = indicator != nullptr ? loadApp<SQLLEN>(indicator) : SQL_NTS;
  ParamData p;
  p.cType = cType;
  // The indicator is read only when one is bound; without it a character value counts as
  // null-terminated.
  if (indicator != nullptr && length == SQL_NULL_DATA) {
    out.reset();
    return true;
  }
  if (indicator != nullptr && isDataAtExec(length)) {
    if (k >= s.dataAtExec.size() || !s.dataAtExec[k]) {
      out.reset(); // no SQLPutData at all: the ODBC reference makes that NULL
      return true;
    }
    const std::string &bytes = *s.dataAtExec[k];
    // A fixed-size type sent in pieces must bring at least a whole value; extra bytes are passed
    // on to renderParameter.
    if (!variableCType(cType) && bytes.size() < static_cast<size_t>(cTypeSize(cType, 0))) {
      addDiag(s.diag, "HY090", "Too few bytes sent for a parameter");
      return false;
    }
    p.data = bytes.data();
    p.length = static_cast<SQLLEN>(bytes.size());
  } else {
    p.data = paramElement(s, b, set);
    if (p.data == nullptr) {
      addDiag(s.diag, "HY009", "A parameter has neither a buffer nor a NULL indicator");
      return false;
    }
    if (variableCType(cType)) {
      if (length == SQL_NTS) {
        // Wide text is scanned for a two-byte zero, not with strlen. The length is in bytes, so
        // three characters give 6.
        if (cType == SQL_C_WCHAR) {
          const auto *w = static_cast<const char *>(p.data);
          size_t n = 0;
          while (w[2 * n] != 0 || w[2 * n + 1] != 0)
            ++n;
          length = static_cast<SQLLEN>(2 * n);
        } else if (cType == SQL_C_CHAR) {
          length = static_cast<SQLLEN>(std::strlen(static_cast<const char *>(p.data)));
        } else {
          // Binary data has no terminator, so SQL_NTS takes the whole buffer length.
          length = b.bufferLength;
        }
      } else if (length < 0) {
        addDiag(s.diag, "HY090", "Invalid parameter length");
        return false;
      }
      p.length = length;
    }
  }
  std::string text;
  if (const char *state = renderParameter(p, s.dbc->charset, text)) {
    addDiag(s.diag, state);
    return false;
  }
  // The limit is checked on the rendered text, after conversion to the connection's character set.
  if (text.size() > kMaxText) {
    addDiag(s.diag, "22001", "A parameter is longer than the 4080 characters the server takes");
    return false;
  }
  out = std::move(text);
  return true;
}

// Turns the bytes keldbc wrote for one column into a Value. Text types are read up to 255 bytes,
// which keeps the scan inside the 256-byte buffer that currentValue passes.
Value wireValue(const ColumnInfo &column, int32_t type, const unsigned char *buffer) {
  auto int16At = [&](size_t at) {
    int16_t v;
    std::memcpy(&v, buffer + at, 2);
    return v;
  };
  switch (type) {
  case KELDBC_SQL_CHAR:
  case KELDBC_SQL_NUMERIC:
  case KELDBC_SQL_DECIMAL:
  case KELDBC_SQL_VARCHAR: {
    const char *text = reinterpret_cast<const char *>(buffer);
    std::string bytes(text, strnlen(text, 255));
    std::string binary;
    // A VARBINARY column arrives as hex text. It is decoded when the text is valid hex and is kept
    // as text otherwise.
    if (column.sqlType == SQL_VARBINARY && fromHex(bytes, binary))
      return binaryValue(std::move(binary));
    return textValue(std::move(bytes));
  }
  case KELDBC_SQL_INTEGER: {
    int32_t v;
    std::memcpy(&v, buffer, 4);
    return integerValue(v);
  }
  case KELDBC_SQL_SMALLINT:
    return integerValue(int16At(0));
  case KELDBC_SQL_TINYINT:
    return integerValue(static_cast<signed char>(buffer[0]));
  case KELDBC_SQL_REAL: {
    float v;
    std::memcpy(&v, buffer, 4);
    // Marked single so that the value is later printed with a float's precision.
    return realValue(v, true);
  }
  case KELDBC_SQL_FLOAT:
  case KELDBC_SQL_DOUBLE: {
    double v;
    std::memcpy(&v, buffer, 8);
    return realValue(v);
  }
  case KELDBC_SQL_DATE:
    // Three 16-bit fields at offsets 0, 2 and 4; a time gets no fraction.
    return dateValue(DateParts{int16At(0), int16At(2), int16At(4)});
  case KELDBC_SQL_TIME:
    return timeValue(TimeParts{int16At(0), int16At(2), int16At(4), 0});
  // Wire types not listed here read as NULL.
  default:
    return nullValue();
  }
}

// Reads the column count and descriptions of what the server holds for
// the statement.
bool describe(Stmt &s) {
  s.columns.clear();
  s.localResult = false;
  KelDBC_Handle link = s.dbc->link;
  // A negative count is the failure; zero columns means the statement gives no rows.
  int32_t count = callLibrary(s.diag, [&] { return KelDBC_ColCount(link, s.id); });
  if (count < 0)
    return false;
  for (int32_t i = 1; i <= count; ++i) {
    // Each name buffer is 33 bytes; describeWireColumn makes the column description from them.
    char name[33], table[33], typeName[33];
    int32_t nullable = 0, updatable = 0, type = 0, precision = 0, scale = 0;
    int32_t ok = callLibrary(s.diag, [&] {
      return KelDBC_GetColAttr(link, s.id, i, name, table, typeName, &nullable, &updatable, &type,
                               &precision, &scale);
    });
    if (ok == 0)
      return false;
    s.columns.push_back(
        describeWireColumn(name, table, typeName, type, precision, scale, nullable, updatable));
  }
  return true;
}

// Clears everything that belongs to the current row and the cursor position, but leaves the
// columns and state alone.
void resetRowState(Stmt &s) {
  s.rowId = 0;
  s.hasRow = false;
  s.afterLast = false;
  s.rowValues.clear();
  s.pieceColumn = 0;
  s.piece = Piece{};
  s.rowsReturned = 0;
}

// After a successful execution: the result's columns, or the row count.
SQLRETURN afterExecution(Stmt &s) {
  if (!describe(s))
    return SQL_ERROR;
  resetRowState(s);
  if (!s.columns.empty()) {
    s.state = Stmt::State::Cursor;
    // -1 is ODBC's "row count unknown" for a statement that has a result.
    s.rowCount = -1;
    return SQL_SUCCESS;
  }
  KelDBC_Handle link = s.dbc->link;
  int32_t count = callLibrary(s.diag, [&] { return KelDBC_RowCount(link, s.id); });
  s.rowCount = count;
  s.state = Stmt::State::Executed;
  return SQL_SUCCESS;
}

// Runs the statement once with the given parameter texts.
SQLRETURN runOnce(Stmt &s, const std::vector<std::optional<std::string>> &texts) {
  KelDBC_Handle link = s.dbc->link;
  std::vector<bool> isNull(texts.size());
  bool anyNull = false;
  for (size_t k = 0; k < texts.size(); ++k) {
    isNull[k] = !texts[k].has_value();
    anyNull = anyNull || isNull[k];
  }
  // NULL parameters are written into the text as NULL, so the text differs with each pattern of
  // NULLs. Only the other markers remain to be bound.
  std::string want = anyNull ? substituteNulls(s.text, s.markers, isNull) : s.text;
  if (want.size() > kMaxText)
    return failWith(s.diag, "42000", "The statement text is longer than the 4080 characters the server takes");
  // Without parameters, a statement that SQLPrepare did not prepare runs in one call. On success
  // the server still holds that text, so a rerun with the same text skips the Prepare.
  if (texts.empty() && !s.prepared) {
    int32_t ok = callLibrary(s.diag, [&] { return KelDBC_ExecDirect(link, s.id, want.c_str()); });
    s.serverText = want;
    s.serverPrepared = ok != 0;
    if (ok == 0)
      return SQL_ERROR;
    return afterExecution(s);
  }
  // Prepares again only when the server holds no statement or holds another text, for example
  // after a set whose NULLs differ.
  if (!s.serverPrepared || s.serverText != want) {
    s.serverPrepared = false;
    int32_t ok = callLibrary(s.diag, [&] { return KelDBC_Prepare(link, s.id, want.c_str()); });
    if (ok == 0)
      return SQL_ERROR;
    s.serverText = want;
    s.serverPrepared = true;
  }
  for (const auto &text : texts) {
    // A NULL's marker is gone from the text, so binding skips it. This keeps the bound texts in
    // the order of the remaining markers.
    if (!text)
      continue;
    int32_t ok = callLibrary(s.diag, [&] { return KelDBC_BindParam(link, s.id, text->c_str()); });
    if (ok == 0) {
      // The texts bound so far stay with the server until an execution;
      // one that fails on the count drops them.
      Diagnostics ignored;
      callLibrary(ignored, [&] { return KelDBC_Execute(link, s.id); });
      return SQL_ERROR;
    }
  }
  int32_t ok = callLibrary(s.diag, [&] { return KelDBC_Execute(link, s.id); });
  if (ok == 0)
    return SQL_ERROR;
  return afterExecution(s);
}

} // namespace

// A positive ODBC attribute overrides the connection setting of the same kind.
void applyConnectionTimeouts(const Dbc &dbc) {
  int connect = dbc.loginTimeout > 0 ? static_cast<int>(dbc.loginTimeout) : dbc.settings.connectTimeout;
  int receive = dbc.connectionTimeout > 0 ? static_cast<int>(dbc.connectionTimeout)
                                          : dbc.settings.receiveTimeout;
  useTimeouts(connect, receive);
}

void applyStatementTimeouts(const Stmt &stmt) {
  const Dbc &dbc = *stmt.dbc;
  int connect = dbc.loginTimeout > 0 ? static_cast<int>(dbc.loginTimeout) : dbc.settings.connectTimeout;
  // The receive timeout prefers the query timeout, then the connection timeout, then the setting.
  int receive = stmt.queryTimeout > 0 ? static_cast<int>(stmt.queryTimeout)
                : dbc.connectionTimeout > 0 ? static_cast<int>(dbc.connectionTimeout)
                                            : dbc.settings.receiveTimeout;
  useTimeouts(connect, receive);
}

void closeResult(Stmt &s) {
  // Only a server result with a live link has a cursor to close. Errors from the close are
  // discarded.
  if (s.state == Stmt::State::Cursor && !s.localResult && s.dbc->link != nullptr) {
    Diagnostics ignored;
    KelDBC_Handle link = s.dbc->link;
    callLibrary(ignored, [&] { return KelDBC_CloseCursor(link, s.id); });
  }
  // A prepared statement goes back to Described, so SQLExecute can run it again; any other
  // statement goes back to Idle.
  if (s.state == Stmt::State::Cursor || s.state == Stmt::State::Executed)
    s.state = s.prepared ? Stmt::State::Described : Stmt::State::Idle;
  if (s.state == Stmt::State::NeedData)
    s.state = s.prepared ? Stmt::State::Described : Stmt::State::Idle;
  s.localRows.clear();
  s.localNext = 0;
  // Local columns came with the local result and go with it. A prepared statement's server columns
  // stay for SQLDescribeCol.
  if (s.localResult) {
    s.columns.clear();
    s.localResult = false;
  }
  resetRowState(s);
}

SQLRETURN prepareStatement(Stmt &s, const std::string &text) {
  closeResult(s);
  // With SQL_NOSCAN_ON the text goes to the server as given, escape clauses included.
  s.text = s.noScan == SQL_NOSCAN_ON ? text : translateEscapes(text);
  s.markers = findMarkers(s.text);
  s.prepared = false;
  s.serverPrepared = false;
  s.columns.clear();
  s.state = Stmt::State::Idle;
  // Checked before any server call, so an overlong text never reaches keldbc.
  if (s.text.size() > kMaxText)
    return failWith(s.diag, "42000", "The statement text is longer than the 4080 characters the server takes");
  applyStatementTimeouts(s);
  KelDBC_Handle link = s.dbc->link;
  int32_t ok = callLibrary(s.diag, [&] { return KelDBC_Prepare(link, s.id, s.text.c_str()); });
  if (ok == 0)
    return SQL_ERROR;
  s.serverText = s.text;
  s.serverPrepared = true;
  s.prepared = true;
  // Describing right after Prepare gives the columns before the first execution.
  if (!describe(s))
    return SQL_ERROR;
  s.state = Stmt::State::Described;
  return SQL_SUCCESS;
}

SQLRETURN executeDirect(Stmt &s, const std::string &text) {
  closeResult(s);
  s.text = s.noScan == SQL_NOSCAN_ON ? text : translateEscapes(text);
  s.markers = findMarkers(s.text);
  // Not prepared: runOnce then uses ExecDirect when there are no parameters.
  s.prepared = false;
  s.serverPrepared = false;
  s.columns.clear();
  s.state = Stmt::State::Idle;
  return executePrepared(s);
}

SQLRETURN executePrepared(Stmt &s) {
  closeResult(s);
  // One empty slot per marker for pieces sent with SQLPutData.
  s.dataAtExec.assign(s.markers.size(), std::nullopt);
  s.needDataParam = -1;
  for (size_t k = 0; k < s.markers.size(); ++k) {
    // Every marker needs a binding. Extra bindings beyond the markers are ignored.
    if (k >= s.paramBindings.size() || !s.paramBindings[k].bound)
      return failWith(s.diag, "07002", "Not every parameter marker has a bound parameter");
  }
  if (s.paramsetSize > 1) {
    for (size_t k = 0; k < s.markers.size(); ++k) {
      // Only the first set's indicators are checked here.
      const void *indicator = paramIndicator(s, s.paramBindings[k], 0);
      if (indicator != nullptr && isDataAtExec(loadApp<SQLLEN>(indicator)))
        return failWith(s.diag, "HYC00", "Parameters in pieces with arrays of parameters");
    }
  }
  for (size_t k = 0; k < s.markers.size(); ++k) {
    const void *indicator = paramIndicator(s, s.paramBindings[k], 0);
    // Any data-at-execution parameter stops here with SQL_NEED_DATA; finishExecution runs later,
    // once the pieces are in.
    if (indicator != nullptr && isDataAtExec(loadApp<SQLLEN>(indicator))) {
      s.state = Stmt::State::NeedData;
      s.needDataParam = -1;
      return SQL_NEED_DATA;
    }
  }
  return finishExecution(s);
}

SQLRETURN finishExecution(Stmt &s) {
  s.state = s.prepared ? Stmt::State::Described : Stmt::State::Idle;
  applyStatementTimeouts(s);
  // With autocommit off, the first statement opens the transaction.
  if (!beginTransactionIfNeeded(*s.dbc, s.diag))
    return SQL_ERROR;
  // A statement without markers runs once, whatever the paramset size.
  size_t sets = s.markers.empty() ? 1 : s.paramsetSize;
  if (s.paramsProcessed != nullptr)
    storeApp<SQLULEN>(s.paramsProcessed, 0);
  SQLLEN total = 0;
  SQLRETURN overall = SQL_SUCCESS;
  for (size_t set = 0; set < sets; ++set) {
    std::vector<std::optional<std::string>> texts(s.markers.size());
    bool ready = true;
    // Stops at the first parameter that fails; that set counts as an error.
    for (size_t k = 0; k < s.markers.size() && ready; ++k)
      ready = parameterText(s, k, set, texts[k]);
    SQLRETURN rc = ready ? runOnce(s, texts) : SQL_ERROR;
    if (s.paramsProcessed != nullptr)
      storeApp<SQLULEN>(s.paramsProcessed, set + 1);
    if (s.paramStatus != nullptr)
      storeAppAt<SQLUSMALLINT>(s.paramStatus, set, rc == SQL_ERROR ? SQL_PARAM_ERROR : SQL_PARAM_SUCCESS);
    // A single set fails the call. With arrays the error is recorded in the status array and the
    // next set still runs. For example, with three inserts of one row each where the second fails,
    // the statuses are success, error, success, the row count is 2 and the call returns
    // SQL_SUCCESS_WITH_INFO.
    if (rc == SQL_ERROR) {
      if (sets == 1)
        return SQL_ERROR;
      overall = SQL_SUCCESS_WITH_INFO;
      continue;
    }
    // Only positive counts add up, so a -1 is never summed.
    if (s.state == Stmt::State::Executed && s.rowCount > 0)
      total += s.rowCount;
    // Results of all sets but the last are closed, so only the last set's rows are left to read.
    if (sets > 1 && set + 1 < sets && s.state == Stmt::State::Cursor)
      closeResult(s);
  }
  if (sets > 1 && s.state == Stmt::State::Executed)
    s.rowCount = total;
  // If no set left a result or a count, the whole call fails.
  if (overall != SQL_SUCCESS && s.state != Stmt::State::Cursor && s.state != Stmt::State::Executed)
    return SQL_ERROR;
  return overall;
}

void setLocalResult(Stmt &s, std::vector<ColumnInfo> columns, std::vector<std::vector<Value>> rows) {
  closeResult(s);
  s.columns = std::move(columns);
  s.localRows = std::move(rows);
  s.localNext = 0;
  s.localResult = true;
  s.state = Stmt::State::Cursor;
  s.rowCount = -1;
}

SQLRETURN nextRow(Stmt &s, bool &got) {
  got = false;
  s.rowValues.assign(s.columns.size(), std::nullopt);
  s.pieceColumn = 0;
  s.piece = Piece{};
  s.hasRow = false;
  // afterLast stays set until resetRowState, so fetching again past the end keeps returning no
  // row.
  if (s.afterLast)
    return SQL_SUCCESS;
  // SQL_ATTR_MAX_ROWS caps the rows handed out; zero means no cap.
  if (s.maxRows > 0 && s.rowsReturned >= s.maxRows) {
    s.afterLast = true;
    return SQL_SUCCESS;
  }
  if (s.localResult) {
    if (s.localNext >= s.localRows.size()) {
      s.afterLast = true;
      return SQL_SUCCESS;
    }
    const std::vector<Value> &row = s.localRows[s.localNext++];
    // A local row shorter than the columns leaves the rest unset.
    for (size_t i = 0; i < s.rowValues.size() && i < row.size(); ++i)
      s.rowValues[i] = row[i];
  } else {
    applyStatementTimeouts(s);
    KelDBC_Handle link = s.dbc->link;
    // The server returns a positive row id for a row, 0 at the end and a negative value on error.
    int32_t rowId = callLibrary(s.diag, [&] { return KelDBC_CursorNext(link, s.id); });
    if (rowId < 0)
      return SQL_ERROR;
    if (rowId == 0) {
      s.afterLast = true;
      return SQL_SUCCESS;
    }
    s.rowId = rowId;
  }
  ++s.rowsReturned;
  s.hasRow = true;
  got = true;
  return SQL_SUCCESS;
}

const Value *currentValue(Stmt &s, SQLUSMALLINT column) {
  // Column 0 wraps around to a huge index and gives null.
  size_t index = column - 1u;
  if (index >= s.rowValues.size())
    return nullptr;
  // Each value is fetched once per row and then cached until nextRow clears the cache.
  if (!s.rowValues[index]) {
    unsigned char buffer[256] = {0};
    int32_t type = 0;
    KelDBC_Handle link = s.dbc->link;
    int32_t rowId = s.rowId;
    int32_t r = callLibrary(s.diag, [&] {
      return KelDBC_GetValue(link, s.id, rowId, column, &type, buffer);
    });
    if (r < 0)
      return nullptr;
    // A result of 0 from GetValue means SQL NULL.
    s.rowValues[index] = r == 0 ? nullValue() : wireValue(s.columns[index], type, buffer);
  }
  return &*s.rowValues[index];
}

bool readAllRows(Stmt &s, std::vector<std::vector<Value>> &rows) {
  if (!describe(s))
    return false;
  resetRowState(s);
  // Set so that nextRow and currentValue treat the server's rows as a cursor.
  s.state = Stmt::State::Cursor;
  // Bounded by what the server holds; a catalog is small.
  for (;;) {
    bool got = false;
    if (nextRow(s, got) != SQL_SUCCESS)
      return false;
    if (!got)
      break;
    std::vector<Value> row;
    for (SQLUSMALLINT c = 1; c <= s.columns.size(); ++c) {
      const Value *v = currentValue(s, c);
      if (v == nullptr)
        return false;
      row.push_back(*v);
    }
    rows.push_back(std::move(row));
  }
  // Only reached after the last row; the cursor is closed before the caller post-processes the
  // rows.
  closeResult(s);
  return true;
}

bool beginTransactionIfNeeded(Dbc &dbc, Diagnostics &diag) {
  // In autocommit mode, or with a transaction already open, no BEGIN is sent.
  if (dbc.autocommit || dbc.inTransaction)
    return true;
  KelDBC_Handle link = dbc.link;
  int32_t id = dbc.controlStatement;
  // BEGIN goes through the connection's control statement, not the user's statement, so it leaves
  // the user's prepared text and result alone.
  int32_t ok = callLibrary(diag, [&] { return KelDBC_ExecDirect(link, id, "BEGIN"); });
  if (ok == 0)
    return false;
  // Stays true until other code clears it, so later statements send no second BEGIN.
  dbc.inTransaction = true;
  return true;
}

} // namespace kelodbc
