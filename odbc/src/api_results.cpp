// Describing results and fetching their rows.

#include "app_memory.h"
#include "entry.h"
#include "param_text.h"
#include "result_fields.h"
#include "statement_run.h"

#include <cstring>

using namespace kelodbc;

namespace {

#if defined(_WIN32) && !defined(_WIN64)
using NumericAttribute = SQLPOINTER;
#else
using NumericAttribute = SQLLEN *;
#endif

// Describe calls accept any of these three states. Fetching and SQLGetData further require Cursor.
bool hasResult(const Stmt &s) {
  return s.state == Stmt::State::Cursor || s.state == Stmt::State::Described ||
         s.state == Stmt::State::Executed;
}

// The checks run in this order: statement state (HY010), then the bookmark column 0, then a number
// past the column count. Example: with 3 columns, column 4 fails with 07009. Callers index
// columns[column - 1] only after this returns SQL_SUCCESS.
SQLRETURN checkColumn(Stmt &s, SQLUSMALLINT column) {
  if (s.state == Stmt::State::NeedData || !hasResult(s))
    return failWith(s.diag, "HY010", "The statement has not been prepared or executed");
  if (column == 0)
    return failWith(s.diag, "07009", "Bookmarks are not supported");
  if (column > s.columns.size())
    return failWith(s.diag, "07009");
  return SQL_SUCCESS;
}

// Precondition: column is already checked to lie between 1 and the column count, because it
// indexes columns[column - 1]. SQL_C_DEFAULT turns into the C type that matches the column's SQL
// type.
SQLSMALLINT resolveCType(const Stmt &s, SQLSMALLINT cType, SQLUSMALLINT column) {
  if (cType == SQL_C_DEFAULT)
    return defaultCType(s.columns[column - 1u].sqlType);
  return cType;
}

// Converts the current row's value of column into target; adds the
// diagnostic of a warning or failure.
SQLRETURN deliver(Stmt &s, SQLUSMALLINT column, CTarget target, Piece *piece) {
  // A null value ends the call with SQL_ERROR, and no diagnostic is added here.
  const Value *value = currentValue(s, column);
  if (value == nullptr)
    return SQL_ERROR;
  // The column's decimal digits become the target scale, so numeric targets convert at the
  // column's scale.
  target.scale = s.columns[column - 1u].digits;
  Converted c;
  // Only text and binary values are cut. A maxLength of 0 means no limit. Example: with maxLength
  // 10, a 25-byte text is converted from a 10-byte copy. The stored row value itself stays whole.
  bool variable = value->kind == Value::Kind::Text || value->kind == Value::Kind::Binary;
  if (s.maxLength > 0 && variable && value->bytes.size() > s.maxLength) {
    // SQL_ATTR_MAX_LENGTH cuts long values without a warning.
    Value cut = *value;
    cut.bytes.resize(s.maxLength);
    c = convertValue(cut, target, s.dbc->charset, piece);
  } else {
    c = convertValue(*value, target, s.dbc->charset, piece);
  }
  // Only warnings and errors carry a state worth recording. SQL_SUCCESS and any other code pass
  // through without a record.
  if (c.rc == SQL_SUCCESS_WITH_INFO || c.rc == SQL_ERROR)
    addDiag(s.diag, c.state);
  return c.rc;
}

// Fills the bound columns of row i of the rowset.
SQLRETURN fillBound(Stmt &s, SQLULEN row) {
  // rc ends as the worst result over all columns: error beats info, and info beats success.
  SQLRETURN rc = SQL_SUCCESS;
  // The bind offset is a byte count. It is added to the data address and to the indicator address
  // of every row.
  SQLLEN offset = appOffset(s.rowBindOffset);
  // The bindings list may be longer or shorter than the column list. Bindings past the last result
  // column are skipped.
  for (size_t k = 0; k < s.columnBindings.size() && k < s.columns.size(); ++k) {
    const ColumnBinding &b = s.columnBindings[k];
    if (!b.bound)
      continue;
    auto column = static_cast<SQLUSMALLINT>(k + 1);
    CTarget t;
    t.cType = resolveCType(s, b.cType, column);
    // With column-wise binding, each column's buffer is an array whose element size comes from
    // cTypeSize. With row-wise binding, rowBindType holds the row structure size, and data and
    // indicator share that stride. Example: row-wise with rowBindType 24, row 2 and offset 0, the
    // data sits at b.data + 48.
    SQLLEN stride = s.rowBindType == SQL_BIND_BY_COLUMN ? cTypeSize(t.cType, b.bufferLength)
                                                         : static_cast<SQLLEN>(s.rowBindType);
    // Column-wise indicators form an array of SQLLEN, so they step by sizeof(SQLLEN) bytes per
    // row.
    SQLLEN indicatorStride = s.rowBindType == SQL_BIND_BY_COLUMN ? static_cast<SQLLEN>(sizeof(SQLLEN))
                                                                  : static_cast<SQLLEN>(s.rowBindType);
    auto r = static_cast<SQLLEN>(row);
    // A null data pointer stays null, so the conversion can still report through the indicator.
    t.data = b.data == nullptr ? nullptr : static_cast<char *>(b.data) + offset + r * stride;
    t.bufferLength = b.bufferLength;
    // The indicator address is computed in bytes through appAddress rather than by SQLLEN pointer
    // arithmetic, because offset and stride are byte counts.
    t.indicator = b.indicator == nullptr ? nullptr : appAddress(b.indicator, offset + r * indicatorStride);
    // Bound columns pass no piece state, so every fetch converts each value from its start.
    SQLRETURN one = deliver(s, column, t, nullptr);
    if (one == SQL_ERROR)
      rc = SQL_ERROR;
    else if (one == SQL_SUCCESS_WITH_INFO && rc == SQL_SUCCESS)
      rc = SQL_SUCCESS_WITH_INFO;
  }
  return rc;
}

SQLRETURN fetchRowset(Stmt &s) {
  if (s.state == Stmt::State::NeedData)
    return failWith(s.diag, "HY010");
  if (s.state != Stmt::State::Cursor)
    return failWith(s.diag, "24000", "No result to fetch from");
  SQLULEN size = s.rowArraySize;
  // Every status entry is set to NOROW first, so slots past the last fetched row read NOROW. The
  // rows-fetched count reads 0 before anything can fail.
  if (s.rowStatus != nullptr)
    for (SQLULEN i = 0; i < size; ++i)
      storeAppAt<SQLUSMALLINT>(s.rowStatus, i, SQL_ROW_NOROW);
  if (s.rowsFetched != nullptr)
    storeApp<SQLULEN>(s.rowsFetched, 0);
  SQLULEN fetched = 0;
  bool anyInfo = false, anyError = false;
  for (SQLULEN i = 0; i < size; ++i) {
    bool got = false;
    // A failure on the first row fails the whole call. After some rows, the failing row is marked
    // ERROR, the loop stops and the rows fetched so far are reported.
    if (nextRow(s, got) == SQL_ERROR) {
      if (fetched == 0)
        return SQL_ERROR;
      if (s.rowStatus != nullptr)
        storeAppAt<SQLUSMALLINT>(s.rowStatus, i, SQL_ROW_ERROR);
      anyError = true;
      break;
    }
    // When no row is left, the remaining status entries stay NOROW.
    if (!got)
      break;
    // Bound columns are filled even when some conversions fail. The row status then reports the
    // worst column result.
    SQLRETURN rc = fillBound(s, i);
    if (s.rowStatus != nullptr)
      storeAppAt<SQLUSMALLINT>(s.rowStatus, i,
                               rc == SQL_SUCCESS                ? SQL_ROW_SUCCESS
                               : rc == SQL_SUCCESS_WITH_INFO ? SQL_ROW_SUCCESS_WITH_INFO
                                                             : SQL_ROW_ERROR);
    anyInfo = anyInfo || rc == SQL_SUCCESS_WITH_INFO;
    anyError = anyError || rc == SQL_ERROR;
    ++fetched;
  }
  if (s.rowsFetched != nullptr)
    storeApp<SQLULEN>(s.rowsFetched, fetched);
  // This also covers a rowArraySize of 0: the loop never runs and the call returns SQL_NO_DATA.
  if (fetched == 0)
    return SQL_NO_DATA;
  // A single-row fetch reports a row error as SQL_ERROR. A larger rowset reports info instead, and
  // the status array shows which rows failed. Example: size 10 with row 4 failing gives
  // SQL_SUCCESS_WITH_INFO and status[3] = SQL_ROW_ERROR.
  if (anyError)
    return size == 1 ? SQL_ERROR : SQL_SUCCESS_WITH_INFO;
  return anyInfo ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

} // namespace

namespace kelodbc {

// Both SQLColAttribute forms use this function. The count fields are answered before any column
// check, so they ignore column. Text fields go through outputText and leave *number untouched.
// Numeric fields write only *number and leave textLength untouched, which SQLColAttributeW relies
// on to tell the two kinds apart.
SQLRETURN columnField(Stmt &s, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                       SQLSMALLINT bufferLength, SQLSMALLINT *textLength, SQLLEN *number) {
  if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
    if (s.state == Stmt::State::NeedData || !hasResult(s))
      return failWith(s.diag, "HY010");
    if (number != nullptr)
      *number = static_cast<SQLLEN>(s.columns.size());
    return SQL_SUCCESS;
  }
  if (SQLRETURN rc = checkColumn(s, column); rc != SQL_SUCCESS)
    return rc;
  const ColumnInfo &c = s.columns[column - 1u];
  // v3 selects ODBC 3 type codes over ODBC 2 codes for the type fields.
  bool v3 = odbc3(s.dbc);
  auto numeric = [&](SQLLEN v) -> SQLRETURN {
    if (number != nullptr)
      *number = v;
    return SQL_SUCCESS;
  };
  auto string = [&](const std::string &v) -> SQLRETURN {
    return outputText(s.diag, v, static_cast<SQLCHAR *>(text), bufferLength, textLength) ? SQL_SUCCESS
                                                                                           : SQL_ERROR;
  };
  // Whether the column is of a character type decides case sensitivity, searchability and literal
  // quoting below.
  bool character = isCharacterType(c.sqlType);
  switch (field) {
  case SQL_DESC_AUTO_UNIQUE_VALUE: return numeric(SQL_FALSE);
  // A column without a table name reports an empty base column name.
  case SQL_DESC_BASE_COLUMN_NAME: return string(c.table.empty() ? std::string() : c.name);
  case SQL_DESC_BASE_TABLE_NAME:
  case SQL_DESC_TABLE_NAME: return string(c.table);
  case SQL_DESC_CASE_SENSITIVE: return numeric(character ? SQL_TRUE : SQL_FALSE);
  case SQL_DESC_CATALOG_NAME: return string(std::string()); // no catalogs in SQL
  case SQL_DESC_SCHEMA_NAME: return string(std::string());
  case SQL_DESC_CONCISE_TYPE:
    return numeric(typeForVersion(c.sqlType, v3));
  // Under ODBC 3 the verbose type goes with the subcode reported by
  // SQL_DESC_DATETIME_INTERVAL_CODE. Under ODBC 2 the field equals the concise ODBC 2 code.
  case SQL_DESC_TYPE: return numeric(v3 ? verboseType(c.sqlType) : typeForVersion(c.sqlType, false));
  case SQL_DESC_DATETIME_INTERVAL_CODE: return numeric(datetimeSubcode(c.sqlType));
  case SQL_DESC_DISPLAY_SIZE: return numeric(displaySize(c));
  case SQL_DESC_FIXED_PREC_SCALE: return numeric(SQL_FALSE);
  case SQL_DESC_LABEL:
  case SQL_DESC_NAME:
  case SQL_COLUMN_NAME: return string(c.name);
  case SQL_DESC_LENGTH: return numeric(static_cast<SQLLEN>(c.size));
  case SQL_COLUMN_LENGTH:
  case SQL_DESC_OCTET_LENGTH: return numeric(octetLength(c));
  case SQL_DESC_LITERAL_PREFIX:
  case SQL_DESC_LITERAL_SUFFIX:
    // Character, date, time and timestamp literals are quoted with a single quote on both sides.
    // VARBINARY literals open with X' and close with '. Every other type has no prefix or suffix.
    return string(character || c.sqlType == SQL_TYPE_DATE || c.sqlType == SQL_TYPE_TIME ||
                          c.sqlType == SQL_TYPE_TIMESTAMP
                      ? "'"
                      : c.sqlType == SQL_VARBINARY ? (field == SQL_DESC_LITERAL_PREFIX ? "X'" : "'") : "");
  case SQL_DESC_LOCAL_TYPE_NAME:
  case SQL_DESC_TYPE_NAME: return string(c.typeName);
  case SQL_DESC_NULLABLE:
  case SQL_COLUMN_NULLABLE: return numeric(c.nullable);
  case SQL_DESC_NUM_PREC_RADIX: return numeric(numericRadix(c.sqlType));
  case SQL_COLUMN_PRECISION: return numeric(static_cast<SQLLEN>(c.size));
  // A timestamp reports its digits as precision and a numeric type reports its size. Other types
  // report 0. SQL_COLUMN_PRECISION, by contrast, reports the size for every type.
  case SQL_DESC_PRECISION:
    return numeric(c.sqlType == SQL_TYPE_TIMESTAMP ? c.digits
                   : isNumericType(c.sqlType)      ? static_cast<SQLLEN>(c.size)
                                                   : 0);
  case SQL_DESC_SCALE:
  case SQL_COLUMN_SCALE: return numeric(c.digits);
  case SQL_DESC_SEARCHABLE: return numeric(character ? SQL_PRED_SEARCHABLE : SQL_PRED_BASIC);
  case SQL_DESC_UNNAMED: return numeric(c.name.empty() ? SQL_UNNAMED : SQL_NAMED);
  // Numeric types are reported as signed, and all other types as unsigned.
  case SQL_DESC_UNSIGNED: return numeric(isNumericType(c.sqlType) ? SQL_FALSE : SQL_TRUE);
  case SQL_DESC_UPDATABLE: return numeric(c.updatable ? SQL_ATTR_WRITE : SQL_ATTR_READONLY);
  default:
    return failWith(s.diag, "HY091");
  }
}

} // namespace kelodbc

extern "C" {

// The state rule matches checkColumn, so a statement that is only prepared can already report its
// columns.
SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT statementHandle, SQLSMALLINT *columnCount) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (s.state == Stmt::State::NeedData || !hasResult(s))
      return failWith(s.diag, "HY010", "The statement has not been prepared or executed");
    if (columnCount != nullptr)
      *columnCount = static_cast<SQLSMALLINT>(s.columns.size());
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber, SQLCHAR *columnName,
                                 SQLSMALLINT bufferLength, SQLSMALLINT *nameLength, SQLSMALLINT *dataType,
                                 SQLULEN *columnSize, SQLSMALLINT *decimalDigits, SQLSMALLINT *nullable) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (SQLRETURN rc = checkColumn(s, columnNumber); rc != SQL_SUCCESS)
      return rc;
    const ColumnInfo &c = s.columns[columnNumber - 1u];
    // If the name cannot be written, the call fails before any other output is set.
    if (!outputText(s.diag, c.name, columnName, bufferLength, nameLength))
      return SQL_ERROR;
    if (dataType != nullptr)
      *dataType = typeForVersion(c.sqlType, odbc3(s.dbc));
    if (columnSize != nullptr)
      *columnSize = c.size;
    if (decimalDigits != nullptr)
      *decimalDigits = c.digits;
    if (nullable != nullptr)
      *nullable = c.nullable;
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber,
                                  SQLUSMALLINT fieldIdentifier, SQLPOINTER characterAttribute,
                                  SQLSMALLINT bufferLength, SQLSMALLINT *stringLength,
                                  NumericAttribute numericAttribute) {
  // NumericAttribute is a SQLPOINTER on 32-bit Windows and SQLLEN * elsewhere. memcpy writes
  // sizeof(SQLLEN) bytes through either type and needs no alignment. For a string field number
  // stays 0, so a non-null numericAttribute receives 0.
  return withStmt(statementHandle, [&](Stmt &s) {
    SQLLEN number = 0;
    SQLRETURN rc = columnField(s, columnNumber, fieldIdentifier, characterAttribute, bufferLength,
                                stringLength, &number);
    if (numericAttribute != nullptr && (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO))
      std::memcpy(numericAttribute, &number, sizeof number);
    return rc;
  });
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber, SQLSMALLINT targetType,
                             SQLPOINTER targetValue, SQLLEN bufferLength, SQLLEN *strLenOrInd) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (columnNumber == 0)
      return failWith(s.diag, "07009", "Bookmarks are not supported");
    // When both pointers are null, the column is unbound. A column past the bindings list is
    // already unbound, so that case succeeds without change.
    if (targetValue == nullptr && strLenOrInd == nullptr) {
      if (columnNumber <= s.columnBindings.size())
        s.columnBindings[columnNumber - 1u] = ColumnBinding{};
      return SQL_SUCCESS;
    }
    if (targetType != SQL_C_DEFAULT && !knownCType(targetType))
      return failWith(s.diag, "HY003");
    if (bufferLength < 0)
      return failWith(s.diag, "HY090");
    // The list grows on demand. The column number is not checked against the result, and fillBound
    // skips bindings past the last column.
    if (s.columnBindings.size() < columnNumber)
      s.columnBindings.resize(columnNumber);
    s.columnBindings[columnNumber - 1u] = ColumnBinding{targetType, targetValue, bufferLength, strLenOrInd, true};
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT statementHandle) {
  return withStmt(statementHandle, [&](Stmt &s) { return fetchRowset(s); });
}

// Only forward fetching is served, and fetchOffset has no effect.
SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT statementHandle, SQLSMALLINT fetchOrientation, SQLLEN fetchOffset) {
  (void)fetchOffset;
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (fetchOrientation != SQL_FETCH_NEXT)
      return failWith(s.diag, "HY106", "Cursors are forward-only");
    return fetchRowset(s);
  });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber, SQLSMALLINT targetType,
                             SQLPOINTER targetValue, SQLLEN bufferLength, SQLLEN *strLenOrInd) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (s.state == Stmt::State::NeedData)
      return failWith(s.diag, "HY010");
    // A current row is required, so SQLGetData must follow a fetch that produced a row.
    if (s.state != Stmt::State::Cursor || !s.hasRow)
      return failWith(s.diag, "24000", "No current row");
    if (columnNumber == 0)
      return failWith(s.diag, "07009", "Bookmarks are not supported");
    if (columnNumber > s.columns.size())
      return failWith(s.diag, "07009");
    if (s.rowArraySize > 1)
      return failWith(s.diag, "HYC00", "SQLGetData with a rowset of more than one row");
    // SQL_ARD_TYPE borrows the type of the column's binding. If that binding is SQL_C_DEFAULT,
    // resolveCType then resolves it.
    if (targetType == SQL_ARD_TYPE) {
      if (columnNumber > s.columnBindings.size() || !s.columnBindings[columnNumber - 1u].bound)
        return failWith(s.diag, "07009", "No bound type for the column");
      targetType = s.columnBindings[columnNumber - 1u].cType;
    }
    targetType = resolveCType(s, targetType, columnNumber);
    if (!knownCType(targetType))
      return failWith(s.diag, "HY003");
    if (bufferLength < 0)
      return failWith(s.diag, "HY090");
    // Piece state lives on across calls on the same column, so repeated calls continue a long
    // value. Moving to another column resets it, so returning to an earlier column starts that
    // value over.
    if (s.pieceColumn != columnNumber) {
      s.pieceColumn = columnNumber;
      s.piece = Piece{};
    }
    CTarget t;
    t.cType = targetType;
    t.data = targetValue;
    t.bufferLength = bufferLength;
    t.indicator = strLenOrInd;
    return deliver(s, columnNumber, t, &s.piece);
  });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT statementHandle, SQLLEN *rowCount) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    // A statement that is only prepared has no row count yet and fails with HY010.
    if (s.state != Stmt::State::Executed && s.state != Stmt::State::Cursor)
      return failWith(s.diag, "HY010", "The statement has not been executed");
    if (rowCount != nullptr)
      *rowCount = s.rowCount;
    return SQL_SUCCESS;
  });
}

// The wide forms: names in UTF-16, decoded from the connection's charset.
// SQLDescribeColW counts in characters, SQLColAttributeW in bytes.

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber, SQLWCHAR *columnName,
                                  SQLSMALLINT bufferLength, SQLSMALLINT *nameLength, SQLSMALLINT *dataType,
                                  SQLULEN *columnSize, SQLSMALLINT *decimalDigits, SQLSMALLINT *nullable) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (SQLRETURN rc = checkColumn(s, columnNumber); rc != SQL_SUCCESS)
      return rc;
    // bufferLength counts characters here.
    if (bufferLength < 0)
      return failWith(s.diag, "HY090");
    const ColumnInfo &c = s.columns[columnNumber - 1u];
    bool cut = false;
    // outputWide returns the name's full length in UTF-16 units even when it cuts. The reported
    // length is clamped to fit SQLSMALLINT.
    size_t units = outputWide(c.name, s.dbc->charset, columnName, bufferLength, cut);
    if (cut)
      addDiag(s.diag, "01004");
    if (nameLength != nullptr)
      *nameLength = static_cast<SQLSMALLINT>(units > 32767 ? 32767 : units);
    if (dataType != nullptr)
      *dataType = typeForVersion(c.sqlType, odbc3(s.dbc));
    if (columnSize != nullptr)
      *columnSize = c.size;
    if (decimalDigits != nullptr)
      *decimalDigits = c.digits;
    if (nullable != nullptr)
      *nullable = c.nullable;
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber,
                                   SQLUSMALLINT fieldIdentifier, SQLPOINTER characterAttribute,
                                   SQLSMALLINT bufferLength, SQLSMALLINT *stringLength,
                                   NumericAttribute numericAttribute) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    // bufferLength counts bytes here and is halved into UTF-16 units further down.
    if (bufferLength < 0)
      return failWith(s.diag, "HY090");
    // Measure first, then fetch the narrow text whole: neither call cuts.
    SQLLEN number = 0;
    SQLSMALLINT narrowLength = -1; // stays so for a numeric field
    // The first pass writes no text and only measures. narrowLength stays -1 exactly when the
    // field is numeric.
    SQLRETURN rc = columnField(s, columnNumber, fieldIdentifier, nullptr, 0, &narrowLength, &number);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
      return rc;
    if (narrowLength < 0) {
      if (numericAttribute != nullptr)
        std::memcpy(numericAttribute, &number, sizeof number);
      return rc;
    }
    // The buffer is one byte longer than measured so the terminator fits and the second pass does
    // not cut. The trailing byte is trimmed afterwards.
    std::string narrow(static_cast<size_t>(narrowLength) + 1, '\0');
    rc = columnField(s, columnNumber, fieldIdentifier, &narrow[0], static_cast<SQLSMALLINT>(narrow.size()),
                     &narrowLength, &number);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
      return rc;
    narrow.resize(static_cast<size_t>(narrowLength));
    bool cut = false;
    // Example: a bufferLength of 11 bytes gives 5 UTF-16 units. The odd byte goes unused.
    size_t units = outputWide(narrow, s.dbc->charset, static_cast<SQLWCHAR *>(characterAttribute),
                              bufferLength / 2, cut);
    // A null buffer only measures, so it raises no truncation warning.
    if (cut && characterAttribute != nullptr)
      addDiag(s.diag, "01004");
    if (stringLength != nullptr) {
      // The reported length is in bytes, two per unit, clamped to 32767.
      size_t bytes = 2 * units;
      *stringLength = static_cast<SQLSMALLINT>(bytes > 32767 ? 32767 : bytes);
    }
    return rc;
  });
}

} // extern "C"
