// Reading diagnostics: SQLGetDiagRec, SQLGetDiagField and ODBC 2's
// SQLError. None of them clears the records they read.

#include "app_memory.h"
#include "entry.h"

#include <cstring>

using namespace kelodbc;

namespace {

// Everything the readers need from one handle: the records to read, whether SQLSTATEs are shown in
// their ODBC 2 form, and the statement and connection behind the handle. Members with no
// counterpart for a handle type stay null. A null diag means the handle did not resolve, and every
// reader turns that into SQL_INVALID_HANDLE.
struct DiagSource {
  Diagnostics *diag = nullptr;
  bool odbc2 = false;
  Stmt *stmt = nullptr;
  Dbc *dbc = nullptr;
};

// An unknown handle type, or a handle that its to* lookup rejects, leaves every member at its
// default.
DiagSource sourceOf(SQLSMALLINT handleType, SQLHANDLE handle) {
  DiagSource source;
  switch (handleType) {
  case SQL_HANDLE_ENV:
    if (Env *env = toEnv(handle)) {
      source.diag = &env->diag;
      // An environment follows its own version attribute; the other handle types ask odbc3 about
      // their connection.
      source.odbc2 = env->odbcVersion == SQL_OV_ODBC2;
    }
    break;
  case SQL_HANDLE_DBC:
    if (Dbc *dbc = toDbc(handle)) {
      source.diag = &dbc->diag;
      source.odbc2 = !odbc3(dbc);
      source.dbc = dbc;
    }
    break;
  case SQL_HANDLE_STMT:
    if (Stmt *stmt = toStmt(handle)) {
      source.diag = &stmt->diag;
      source.odbc2 = !odbc3(stmt->dbc);
      source.stmt = stmt;
      source.dbc = stmt->dbc;
    }
    break;
  case SQL_HANDLE_DESC:
    if (Desc *desc = toDesc(handle)) {
      source.diag = &desc->diag;
      // A descriptor reaches its connection through the statement set by allocStmt. stmt is left
      // null here, so statement-only fields asked of a descriptor return SQL_ERROR.
      source.odbc2 = !odbc3(desc->stmt->dbc);
      source.dbc = desc->stmt->dbc;
    }
    break;
  default:
    break;
  }
  return source;
}

// The stored state is converted at read time, only for ODBC 2 sources; otherwise it is returned as
// stored.
std::string stateFor(const DiagSource &source, const DiagRecord &record) {
  return source.odbc2 ? odbc2State(record.state) : record.state;
}

// Copies text without adding a diagnostic: truncation shows in the result.
SQLRETURN copyText(const std::string &text, SQLCHAR *buffer, SQLSMALLINT bufferLength, SQLSMALLINT *length) {
  // A negative length is refused before anything, *length included, is written.
  if (bufferLength < 0)
    return SQL_ERROR;
  // *length reports the whole text's size, not what fit, clamped to SQLSMALLINT's largest value,
  // so a caller can size a second call.
  if (length != nullptr)
    *length = static_cast<SQLSMALLINT>(text.size() > 32767 ? 32767 : text.size());
  if (buffer != nullptr && bufferLength > 0) {
    // One byte is kept for the terminator: with bufferLength 4 and a five-byte text, three bytes
    // and a zero are written.
    size_t room = static_cast<size_t>(bufferLength) - 1;
    size_t copied = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = 0;
  }
  // Truncation is reported when the text and its terminator don't fit. A five-byte text with
  // bufferLength 5 gives SQL_SUCCESS_WITH_INFO. A null buffer never counts as truncation.
  return text.size() >= static_cast<size_t>(bufferLength) && buffer != nullptr ? SQL_SUCCESS_WITH_INFO
                                                                              : SQL_SUCCESS;
}

// An application's buffer for a diagnostic text: bytes in the connection's
// charset, or UTF-16 for the wide entry points, whose lengths count
// characters or bytes as each function has it.
struct TextOut {
  SQLPOINTER buffer = nullptr;
  SQLSMALLINT bufferLength = 0;
  SQLSMALLINT *length = nullptr;
  bool wide = false;
  // When set, bufferLength and *length count bytes, two per UTF-16 unit, instead of units.
  bool countsBytes = false; // wide only
  // Read only on the wide path; narrow text is copied as stored.
  Charset charset = Charset::Utf8;
};

// Statements and descriptors use their connection's charset; an environment has no connection, so
// its texts are decoded as UTF-8.
Charset charsetOf(const DiagSource &source) {
  return source.dbc != nullptr ? source.dbc->charset : Charset::Utf8;
}

// The narrow path never reads charset or countsBytes, so only the three buffer members are set.
TextOut narrowOut(SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT *length) {
  TextOut out;
  out.buffer = buffer;
  out.bufferLength = bufferLength;
  out.length = length;
  return out;
}

TextOut wideOut(const DiagSource &source, SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT *length,
                bool countsBytes) {
  TextOut out = narrowOut(buffer, bufferLength, length);
  out.wide = true;
  out.countsBytes = countsBytes;
  out.charset = charsetOf(source);
  return out;
}

SQLRETURN writeText(const std::string &text, const TextOut &out) {
  if (!out.wide)
    return copyText(text, static_cast<SQLCHAR *>(out.buffer), out.bufferLength, out.length);
  // Checked here as well because the wide path does not go through copyText.
  if (out.bufferLength < 0)
    return SQL_ERROR;
  bool cut = false;
  // outputWide takes its room in UTF-16 units, so a byte count is halved and an odd byte dropped:
  // bufferLength 11 gives room for 5 units.
  SQLLEN room = out.countsBytes ? out.bufferLength / 2 : out.bufferLength;
  size_t units = outputWide(text, out.charset, static_cast<SQLWCHAR *>(out.buffer), room, cut);
  // The unit count from outputWide goes back to bytes when the caller counts bytes, then is
  // clamped as in copyText.
  size_t full = out.countsBytes ? 2 * units : units;
  if (out.length != nullptr)
    *out.length = static_cast<SQLSMALLINT>(full > 32767 ? 32767 : full);
  // cut, as set by outputWide, alone decides between the two success codes.
  return cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// state receives the five-character SQLSTATE and its terminator, as bytes
// or, with wideState, as UTF-16.
SQLRETURN writeRecord(const DiagSource &source, const DiagRecord &record, SQLPOINTER state, bool wideState,
                      SQLINTEGER *native, const TextOut &message) {
  // The SQLSTATE buffer has no length argument: six units are written, five characters and a
  // terminator.
  if (state != nullptr) {
    std::string s = stateFor(source, record);
    if (wideState) {
      bool cut = false;
      outputWide(s, Charset::Utf8, static_cast<SQLWCHAR *>(state), 6, cut);
    } else {
      // Copies six bytes from c_str, so the state is expected to hold five characters with its
      // terminator as the sixth byte.
      std::memcpy(state, s.c_str(), 6);
    }
  }
  if (native != nullptr)
    *native = record.native;
  // The record's return code is the message's: the state and native code cannot change it.
  return writeText(record.message, message);
}

// Decides by the first two characters of the state as stored, not the ODBC 2 form a caller may be
// shown.
std::string classOrigin(const std::string &state) {
  // States of the ISO classes, except the subclasses ODBC added itself.
  bool odbcClass = state.compare(0, 2, "IM") == 0 || state.compare(0, 2, "HY") == 0;
  return odbcClass ? "ODBC 3.0" : "ISO 9075";
}

std::string subclassOrigin(const std::string &state) {
  static const char *const kOdbc[] = {"01S00", "01S01", "01S02", "01S06", "01S07", "07S01", "08S01",
                                      "21S01", "21S02", "25S01", "25S02", "25S03", "42S01", "42S02",
                                      "42S11", "42S12", "42S21", "42S22", "HY095", "HY097", "HY098",
                                      "HY099", "HY100", "HY101", "HY105", "HY107", "HY109", "HY110",
                                      "HY111", "HYT00", "HYT01", "IM001", "IM002", "IM003", "IM004",
                                      "IM005", "IM006", "IM007", "IM008", "IM010", "IM011", "IM012"};
  // A listed subclass answers ODBC 3.0 even when its class is an ISO one; any other state takes
  // its class's origin.
  for (const char *s : kOdbc)
    if (state == s)
      return "ODBC 3.0";
  return classOrigin(state);
}

// SQLGetDiagRec and SQLGetDiagRecW; the caller holds the driver lock.
SQLRETURN getDiagRec(const DiagSource &source, SQLSMALLINT recNumber, SQLPOINTER sqlState, bool wide,
                     SQLINTEGER *nativeError, const TextOut &message) {
  // Checks run handle first, then arguments, then record range, so a bad handle is reported ahead
  // of a bad record number.
  if (source.diag == nullptr)
    return SQL_INVALID_HANDLE;
  if (recNumber < 1 || message.bufferLength < 0)
    return SQL_ERROR;
  // Records are numbered from 1: with two records, 2 reads records[1] and 3 returns SQL_NO_DATA.
  if (static_cast<size_t>(recNumber) > source.diag->records.size())
    return SQL_NO_DATA;
  return writeRecord(source, source.diag->records[static_cast<size_t>(recNumber) - 1], sqlState, wide,
                     nativeError, message);
}

// SQLGetDiagField and SQLGetDiagFieldW, texts through out's kind of
// buffer; the caller holds the driver lock.
SQLRETURN getDiagField(const DiagSource &source, SQLSMALLINT recNumber, SQLSMALLINT diagIdentifier,
                       SQLPOINTER diagInfo, const TextOut &out) {
  if (source.diag == nullptr)
    return SQL_INVALID_HANDLE;
  const Diagnostics &diag = *source.diag;
  // Numbers are stored through storeApp only when there is a place for them, and no length is
  // reported for them.
  auto put = [&](auto value) -> SQLRETURN {
    if (diagInfo != nullptr)
      storeApp(diagInfo, value);
    return SQL_SUCCESS;
  };
  auto text = [&](const std::string &value) -> SQLRETURN { return writeText(value, out); };
  // Header fields are answered first and never look at recNumber; the record fields below need a
  // valid one.
  switch (diagIdentifier) {
  case SQL_DIAG_NUMBER:
    return put(static_cast<SQLINTEGER>(diag.records.size()));
  case SQL_DIAG_RETURNCODE:
    return put(static_cast<SQLRETURN>(diag.returnCode));
  case SQL_DIAG_ROW_COUNT:
  case SQL_DIAG_CURSOR_ROW_COUNT:
    // Only statement handles have a row count; both identifiers answer with the same rowCount.
    if (source.stmt == nullptr)
      return SQL_ERROR;
    return put(static_cast<SQLLEN>(source.stmt->rowCount));
  case SQL_DIAG_DYNAMIC_FUNCTION:
    if (source.stmt == nullptr)
      return SQL_ERROR;
    return text(std::string());
  case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
    if (source.stmt == nullptr)
      return SQL_ERROR;
    return put(static_cast<SQLINTEGER>(SQL_DIAG_UNKNOWN_STATEMENT));
  default:
    break;
  }
  // Range checks for record fields, in the same order and with the same results as getDiagRec.
  if (recNumber < 1)
    return SQL_ERROR;
  if (static_cast<size_t>(recNumber) > diag.records.size())
    return SQL_NO_DATA;
  const DiagRecord &record = diag.records[static_cast<size_t>(recNumber) - 1];
  switch (diagIdentifier) {
  case SQL_DIAG_SQLSTATE:
    return text(stateFor(source, record));
  case SQL_DIAG_MESSAGE_TEXT:
    return text(record.message);
  case SQL_DIAG_NATIVE:
    return put(static_cast<SQLINTEGER>(record.native));
  case SQL_DIAG_CLASS_ORIGIN:
    return text(classOrigin(record.state));
  case SQL_DIAG_SUBCLASS_ORIGIN:
    return text(subclassOrigin(record.state));
  case SQL_DIAG_CONNECTION_NAME:
    return text(std::string());
  case SQL_DIAG_SERVER_NAME:
    // The server name answered here is the connection's DSN setting, or empty text for an
    // environment.
    return text(source.dbc != nullptr ? source.dbc->settings.dsn : std::string());
  case SQL_DIAG_COLUMN_NUMBER:
    return put(static_cast<SQLINTEGER>(SQL_COLUMN_NUMBER_UNKNOWN));
  case SQL_DIAG_ROW_NUMBER:
    return put(static_cast<SQLLEN>(SQL_ROW_NUMBER_UNKNOWN));
  default:
    return SQL_ERROR;
  }
}

// Takes the most specific non-null handle: a statement over a connection over an environment.
DiagSource errorSource(SQLHENV environmentHandle, SQLHDBC connectionHandle, SQLHSTMT statementHandle) {
  if (statementHandle != SQL_NULL_HSTMT)
    return sourceOf(SQL_HANDLE_STMT, statementHandle);
  if (connectionHandle != SQL_NULL_HDBC)
    return sourceOf(SQL_HANDLE_DBC, connectionHandle);
  return sourceOf(SQL_HANDLE_ENV, environmentHandle);
}

// SQLError and SQLErrorW: the next record not yet taken this way; the
// caller holds the driver lock.
SQLRETURN takeError(const DiagSource &source, SQLPOINTER sqlState, bool wide, SQLINTEGER *nativeError,
                    const TextOut &message) {
  if (source.diag == nullptr)
    return SQL_INVALID_HANDLE;
  Diagnostics &diag = *source.diag;
  // errorsTaken counts records already handed out by SQLError. Once it reaches the record count,
  // "00000" is written and SQL_NO_DATA returned. The records themselves are kept, so SQLGetDiagRec
  // can still read them.
  if (diag.errorsTaken >= diag.records.size()) {
    if (sqlState != nullptr) {
      bool cut = false;
      if (wide)
        outputWide("00000", Charset::Utf8, static_cast<SQLWCHAR *>(sqlState), 6, cut);
      else
        std::memcpy(sqlState, "00000", 6);
    }
    return SQL_NO_DATA;
  }
  // The count advances before writing, so a record whose message is truncated is not handed out
  // again.
  const DiagRecord &record = diag.records[diag.errorsTaken++];
  SQLRETURN rc = writeRecord(source, record, sqlState, wide, nativeError, message);
  // Only SQL_SUCCESS_WITH_INFO is passed through; any other result of writeRecord is reported as
  // SQL_SUCCESS.
  return rc == SQL_SUCCESS_WITH_INFO ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recNumber,
                                SQLCHAR *sqlState, SQLINTEGER *nativeError, SQLCHAR *messageText,
                                SQLSMALLINT bufferLength, SQLSMALLINT *textLength) {
  // The recursive driver lock is taken before the handle is resolved, so the records cannot change
  // while they are read.
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  return getDiagRec(sourceOf(handleType, handle), recNumber, sqlState, false, nativeError,
                    narrowOut(messageText, bufferLength, textLength));
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recNumber,
                                  SQLSMALLINT diagIdentifier, SQLPOINTER diagInfo, SQLSMALLINT bufferLength,
                                  SQLSMALLINT *stringLength) {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  // diagInfo is passed twice: numbers are stored through it directly and texts through the TextOut
  // built on the same pointer.
  return getDiagField(sourceOf(handleType, handle), recNumber, diagIdentifier, diagInfo,
                      narrowOut(diagInfo, bufferLength, stringLength));
}

SQLRETURN SQL_API SQLError(SQLHENV environmentHandle, SQLHDBC connectionHandle, SQLHSTMT statementHandle,
                           SQLCHAR *sqlState, SQLINTEGER *nativeError, SQLCHAR *messageText,
                           SQLSMALLINT bufferLength, SQLSMALLINT *textLength) {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  return takeError(errorSource(environmentHandle, connectionHandle, statementHandle), sqlState, false,
                   nativeError, narrowOut(messageText, bufferLength, textLength));
}

// The wide forms: texts in UTF-16, decoded from the connection's charset.
// Message lengths count characters; SQLGetDiagFieldW's count bytes.

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recNumber,
                                 SQLWCHAR *sqlState, SQLINTEGER *nativeError, SQLWCHAR *messageText,
                                 SQLSMALLINT bufferLength, SQLSMALLINT *textLength) {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  // The source is resolved once, before wideOut, because wideOut reads the connection's charset
  // from it.
  DiagSource source = sourceOf(handleType, handle);
  return getDiagRec(source, recNumber, sqlState, true, nativeError,
                    wideOut(source, messageText, bufferLength, textLength, false));
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recNumber,
                                   SQLSMALLINT diagIdentifier, SQLPOINTER diagInfo, SQLSMALLINT bufferLength,
                                   SQLSMALLINT *stringLength) {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  DiagSource source = sourceOf(handleType, handle);
  // countsBytes is true only here, so SQLGetDiagFieldW's bufferLength and *stringLength count
  // bytes.
  return getDiagField(source, recNumber, diagIdentifier, diagInfo,
                      wideOut(source, diagInfo, bufferLength, stringLength, true));
}

SQLRETURN SQL_API SQLErrorW(SQLHENV environmentHandle, SQLHDBC connectionHandle, SQLHSTMT statementHandle,
                            SQLWCHAR *sqlState, SQLINTEGER *nativeError, SQLWCHAR *messageText,
                            SQLSMALLINT bufferLength, SQLSMALLINT *textLength) {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  DiagSource source = errorSource(environmentHandle, connectionHandle, statementHandle);
  return takeError(source, sqlState, true, nativeError, wideOut(source, messageText, bufferLength, textLength, false));
}

} // extern "C"
