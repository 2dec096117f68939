// Preparing and executing statements, their parameters, cursor names.

#include "app_memory.h"
#include "entry.h"
#include "param_text.h"
#include "statement_run.h"

#include <cstring>

using namespace kelodbc;

namespace {

bool cursorOpen(const Stmt &s) { return s.state == Stmt::State::Cursor; }

// The checks run in order: awaiting parameter data (HY010), then an open cursor (24000). Prepare
// and both execute calls pass through here.
SQLRETURN refuseWhileBusy(Stmt &s) {
  if (s.state == Stmt::State::NeedData)
    return failWith(s.diag, "HY010", "Parameter data is still expected");
  if (cursorOpen(s))
    return failWith(s.diag, "24000", "A cursor is open on the statement");
  return SQL_SUCCESS;
}

// indicator may be null or misaligned.
bool isDataAtExec(const void *indicator) {
  // A null indicator means the value is supplied at bind time.
  if (indicator == nullptr)
    return false;
  // loadApp reads the value without assuming alignment.
  SQLLEN n = loadApp<SQLLEN>(indicator);
  // This matches SQL_DATA_AT_EXEC and every value of the SQL_LEN_DATA_AT_EXEC(length) form, all of
  // which lie at or below the offset.
  return n == SQL_DATA_AT_EXEC || n <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

// Where parameter b's first indicator lies, or null; possibly misaligned.
const void *firstIndicator(const Stmt &s, const ParamBinding &b) {
  if (b.indicator == nullptr)
    return nullptr;
  // Only the bind offset is applied, with no row stride, so this is the indicator of the first
  // parameter row.
  return appAddress(b.indicator, appOffset(s.paramBindOffset));
}

// Runs narrow with a wide text turned into the connection's charset.
template <typename Narrow>
SQLRETURN withNarrowText(SQLHSTMT statementHandle, SQLWCHAR *text, SQLINTEGER length, Narrow narrow) {
  std::string bytes;
  // The conversion runs under its own withStmt call, and narrow then enters the narrow entry
  // point, which makes its own. A failed conversion returns before narrow runs.
  SQLRETURN rc = withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    return inputWide(s.diag, text, length, s.dbc->charset, bytes) ? SQL_SUCCESS : SQL_ERROR;
  });
  if (rc != SQL_SUCCESS)
    return rc;
  // Null text passes through with its length unchanged, so the narrow entry point reports HY009
  // itself.
  if (text == nullptr)
    return narrow(nullptr, length);
  return narrow(reinterpret_cast<SQLCHAR *>(&bytes[0]), static_cast<SQLINTEGER>(bytes.size()));
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLPrepare(SQLHSTMT statementHandle, SQLCHAR *statementText, SQLINTEGER textLength) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (SQLRETURN rc = refuseWhileBusy(s); rc != SQL_SUCCESS)
      return rc;
    // A null text fails with HY009. Empty text is left for prepareStatement to judge, unlike
    // SQLExecDirect below.
    if (statementText == nullptr)
      return failWith(s.diag, "HY009");
    std::string text;
    if (!inputText(s.diag, statementText, textLength, text))
      return SQL_ERROR;
    return prepareStatement(s, text);
  });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT statementHandle) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (SQLRETURN rc = refuseWhileBusy(s); rc != SQL_SUCCESS)
      return rc;
    // The statement must have been prepared by SQLPrepare first.
    if (!s.prepared)
      return failWith(s.diag, "HY010", "The statement is not prepared");
    return executePrepared(s);
  });
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT statementHandle, SQLCHAR *statementText, SQLINTEGER textLength) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (SQLRETURN rc = refuseWhileBusy(s); rc != SQL_SUCCESS)
      return rc;
    if (statementText == nullptr)
      return failWith(s.diag, "HY009");
    std::string text;
    if (!inputText(s.diag, statementText, textLength, text))
      return SQL_ERROR;
    if (text.empty())
      return failWith(s.diag, "HY090", "Empty statement text");
    return executeDirect(s, text);
  });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT statementHandle, SQLUSMALLINT parameterNumber,
                                   SQLSMALLINT inputOutputType, SQLSMALLINT valueType,
                                   SQLSMALLINT parameterType, SQLULEN columnSize,
                                   SQLSMALLINT decimalDigits, SQLPOINTER parameterValue,
                                   SQLLEN bufferLength, SQLLEN *strLenOrInd) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    // The checks run in this order: parameter number, direction, C type, buffer length, then the
    // two pointers. Output directions fail with HYC00, and unknown directions with HY105.
    if (parameterNumber < 1)
      return failWith(s.diag, "07009");
    if (inputOutputType != SQL_PARAM_INPUT) {
      if (inputOutputType == SQL_PARAM_OUTPUT || inputOutputType == SQL_PARAM_INPUT_OUTPUT)
        return failWith(s.diag, "HYC00", "Output parameters are not supported");
      return failWith(s.diag, "HY105");
    }
    if (valueType != SQL_C_DEFAULT && !knownCType(valueType))
      return failWith(s.diag, "HY003");
    if (bufferLength < 0)
      return failWith(s.diag, "HY090");
    // At least one of value and indicator must be given.
    if (parameterValue == nullptr && strLenOrInd == nullptr)
      return failWith(s.diag, "HY009");
    // The list grows on demand, and the number is not checked against the statement's markers.
    // Binding the same number again overwrites every field.
    if (s.paramBindings.size() < parameterNumber)
      s.paramBindings.resize(parameterNumber);
    ParamBinding &b = s.paramBindings[parameterNumber - 1u];
    b.ioType = inputOutputType;
    b.cType = valueType;
    b.sqlType = parameterType;
    b.columnSize = columnSize;
    b.digits = decimalDigits;
    b.data = parameterValue;
    b.bufferLength = bufferLength;
    b.indicator = strLenOrInd;
    b.bound = true;
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLBindParam(SQLHSTMT statementHandle, SQLUSMALLINT parameterNumber,
                               SQLSMALLINT valueType, SQLSMALLINT parameterType, SQLULEN lengthPrecision,
                               SQLSMALLINT parameterScale, SQLPOINTER parameterValue, SQLLEN *strLenOrInd) {
  // The call maps to an input binding, with SQL_MAX_OPTION_STRING_LENGTH as the buffer length.
  return SQLBindParameter(statementHandle, parameterNumber, SQL_PARAM_INPUT, valueType, parameterType,
                          lengthPrecision, parameterScale, parameterValue, SQL_MAX_OPTION_STRING_LENGTH,
                          strLenOrInd);
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT statementHandle, SQLSMALLINT *parameterCount) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (!s.prepared)
      return failWith(s.diag, "HY010", "The statement is not prepared");
    if (parameterCount != nullptr)
      *parameterCount = static_cast<SQLSMALLINT>(s.markers.size());
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT statementHandle, SQLUSMALLINT parameterNumber,
                                   SQLSMALLINT *dataType, SQLULEN *parameterSize,
                                   SQLSMALLINT *decimalDigits, SQLSMALLINT *nullable) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (!s.prepared)
      return failWith(s.diag, "HY010", "The statement is not prepared");
    if (parameterNumber < 1 || parameterNumber > s.markers.size())
      return failWith(s.diag, "07009");
    // kelserver binds every parameter as text and does not describe them;
    // column affinity makes numbers of them where a column asks for it.
    if (dataType != nullptr)
      *dataType = SQL_VARCHAR;
    // This matches the 4080-character parameter limit that SQLPutData enforces.
    if (parameterSize != nullptr)
      *parameterSize = 4080;
    if (decimalDigits != nullptr)
      *decimalDigits = 0;
    if (nullable != nullptr)
      *nullable = SQL_NULLABLE;
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLParamData(SQLHSTMT statementHandle, SQLPOINTER *value) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (s.state != Stmt::State::NeedData)
      return failWith(s.diag, "HY010");
    // The scan resumes after the last parameter served, so with needDataParam at -1 it starts at
    // marker 0. Each data-at-exec parameter is offered once per round.
    for (size_t k = static_cast<size_t>(s.needDataParam + 1); k < s.markers.size(); ++k) {
      const ParamBinding &b = s.paramBindings[k];
      if (isDataAtExec(firstIndicator(s, b))) {
        s.needDataParam = static_cast<int>(k);
        s.putDataStarted = false;
        if (value != nullptr)
          *value = b.data;
        return SQL_NEED_DATA;
      }
    }
    // When no data-at-exec parameter is left, the statement runs with the collected pieces.
    s.needDataParam = -1;
    return finishExecution(s);
  });
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT statementHandle, SQLPOINTER data, SQLLEN length) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (s.state != Stmt::State::NeedData || s.needDataParam < 0)
      return failWith(s.diag, "HY010");
    size_t k = static_cast<size_t>(s.needDataParam);
    const ParamBinding &b = s.paramBindings[k];
    SQLSMALLINT cType = b.cType == SQL_C_DEFAULT ? defaultCType(b.sqlType) : b.cType;
    // Only character and binary C types accept several pieces. A second piece of any other type
    // fails with HY019.
    bool pieces = cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY;
    if (s.putDataStarted && !pieces)
      return failWith(s.diag, "HY019");
    if (length == SQL_NULL_DATA) {
      // NULL is accepted only as the first and only piece of a parameter.
      if (s.putDataStarted)
        return failWith(s.diag, "HY020", "NULL after data for the same parameter");
      // An empty optional records NULL. With putDataStarted set, later data is then refused with
      // HY020.
      s.dataAtExec[k].reset();
      s.putDataStarted = true;
      return SQL_SUCCESS;
    }
    if (data == nullptr && length != 0)
      return failWith(s.diag, "HY009");
    size_t bytes = 0;
    if (length == SQL_NTS) {
      if (cType == SQL_C_WCHAR) {
        const auto *w = static_cast<const char *>(data);
        // The wide-text scan steps two bytes at a time until it finds a zero pair. It reads bytes,
        // so it needs no alignment.
        while (w[bytes] != 0 || w[bytes + 1] != 0)
          bytes += 2;
      } else {
        bytes = std::strlen(static_cast<const char *>(data));
      }
    } else if (length < 0) {
      return failWith(s.diag, "HY090");
    } else {
      bytes = static_cast<size_t>(length);
    }
    if (!pieces)
      bytes = static_cast<size_t>(cTypeSize(cType, 0));
    if (s.putDataStarted && !s.dataAtExec[k])
      return failWith(s.diag, "HY020", "Data after NULL for the same parameter");
    std::string &buffer = s.dataAtExec[k] ? *s.dataAtExec[k] : s.dataAtExec[k].emplace();
    // The cap is 4 * 4080 + 16 = 16336 bytes. Example: two pieces of 10000 bytes reach 20000, so
    // the second fails with 22001.
    if (buffer.size() + bytes > 4 * 4080 + 16)
      return failWith(s.diag, "22001", "A parameter is longer than the 4080 characters the server takes");
    buffer.append(static_cast<const char *>(data), bytes);
    s.putDataStarted = true;
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT statementHandle) {
  // A statement running on another thread holds the driver lock; keldbc
  // cannot interrupt it, so the request ends here without effect.
  std::unique_lock<std::recursive_mutex> guard(driverLock(), std::try_to_lock);
  // If another thread holds the lock, a valid handle still gets SQL_SUCCESS and nothing is
  // changed.
  if (!guard.owns_lock())
    return toStmt(statementHandle) != nullptr ? SQL_SUCCESS : SQL_INVALID_HANDLE;
  return runEntry(toStmt(statementHandle), [&](Stmt &s) -> SQLRETURN {
    // Only the wait for parameter data is undone. A prepared statement returns to Described, and
    // any other to Idle. The collected pieces are dropped. Every other state returns success
    // unchanged.
    if (s.state == Stmt::State::NeedData) {
      s.state = s.prepared ? Stmt::State::Described : Stmt::State::Idle;
      s.needDataParam = -1;
      s.dataAtExec.clear();
    }
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT statementHandle) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    // Closing a statement that has no open cursor fails with 24000.
    if (!cursorOpen(s))
      return failWith(s.diag, "24000", "No cursor is open");
    closeResult(s);
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT statementHandle) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (s.state == Stmt::State::NeedData)
      return failWith(s.diag, "HY010");
    // A statement has one result at most.
    closeResult(s);
    return SQL_NO_DATA;
  });
}

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT statementHandle, SQLCHAR *cursorName, SQLSMALLINT nameLength) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (cursorName == nullptr)
      return failWith(s.diag, "HY009");
    std::string name;
    if (!inputText(s.diag, cursorName, nameLength, name))
      return SQL_ERROR;
    // The name is decoded before the cursor check. A cursor name is 1 to 32 bytes long.
    if (cursorOpen(s))
      return failWith(s.diag, "24000");
    if (name.empty() || name.size() > 32)
      return failWith(s.diag, "34000");
    KelDBC_Handle link = s.dbc->link;
    // The timeouts are applied before each library call.
    applyStatementTimeouts(s);
    if (callLibrary(s.diag, [&] { return KelDBC_SetCursorName(link, s.id, name.c_str()); }) == 0)
      return SQL_ERROR;
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT statementHandle, SQLCHAR *cursorName, SQLSMALLINT bufferLength,
                                   SQLSMALLINT *nameLength) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    // 33 zeroed bytes keep a 32-byte name terminated.
    char name[33] = {0};
    KelDBC_Handle link = s.dbc->link;
    applyStatementTimeouts(s);
    int32_t got = callLibrary(s.diag, [&] { return KelDBC_GetCursorName(link, s.id, name); });
    // A zero result fails only if it also left a diagnostic record. Otherwise the buffer's
    // contents are returned, an empty name if nothing was written.
    if (got == 0 && !s.diag.records.empty())
      return SQL_ERROR;
    return outputText(s.diag, std::string(name), cursorName, bufferLength, nameLength) ? SQL_SUCCESS
                                                                                        : SQL_ERROR;
  });
}

// The wide forms take the statement in UTF-16 and run it in the
// connection's charset.

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT statementHandle, SQLWCHAR *statementText, SQLINTEGER textLength) {
  return withNarrowText(statementHandle, statementText, textLength, [&](SQLCHAR *text, SQLINTEGER length) {
    return SQLPrepare(statementHandle, text, length);
  });
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT statementHandle, SQLWCHAR *statementText, SQLINTEGER textLength) {
  return withNarrowText(statementHandle, statementText, textLength, [&](SQLCHAR *text, SQLINTEGER length) {
    return SQLExecDirect(statementHandle, text, length);
  });
}

SQLRETURN SQL_API SQLSetCursorNameW(SQLHSTMT statementHandle, SQLWCHAR *cursorName, SQLSMALLINT nameLength) {
  return withNarrowText(statementHandle, cursorName, nameLength, [&](SQLCHAR *text, SQLINTEGER length) {
    // The length is clamped to fit SQLSMALLINT. A null name arrives with its original length.
    return SQLSetCursorName(statementHandle, text, static_cast<SQLSMALLINT>(length > 32767 ? 32767 : length));
  });
}

SQLRETURN SQL_API SQLGetCursorNameW(SQLHSTMT statementHandle, SQLWCHAR *cursorName, SQLSMALLINT bufferLength,
                                    SQLSMALLINT *nameLength) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    // bufferLength counts characters here, as in SQLDescribeColW.
    if (bufferLength < 0)
      return failWith(s.diag, "HY090");
    char name[33] = {0};
    KelDBC_Handle link = s.dbc->link;
    applyStatementTimeouts(s);
    int32_t got = callLibrary(s.diag, [&] { return KelDBC_GetCursorName(link, s.id, name); });
    if (got == 0 && !s.diag.records.empty())
      return SQL_ERROR;
    bool cut = false;
    // outputWide returns the full length in UTF-16 units, and that is what nameLength receives. A
    // null buffer only measures, so it gives no truncation warning.
    size_t units = outputWide(name, s.dbc->charset, cursorName, bufferLength, cut);
    if (cut && cursorName != nullptr)
      addDiag(s.diag, "01004");
    if (nameLength != nullptr)
      *nameLength = static_cast<SQLSMALLINT>(units);
    return SQL_SUCCESS;
  });
}

} // extern "C"
