// Environment, connection and statement attributes, and the ODBC 2 forms
// of the latter two.

#include "entry.h"
#include "statement_run.h"

#include <cstring>

using namespace kelodbc;

namespace {

// Numeric attributes arrive in the pointer argument itself rather than through it. This reads the
// pointer's bits back as an unsigned number, so a value of 1 passed as (SQLPOINTER)1 becomes 1.
SQLULEN asInteger(SQLPOINTER value) { return static_cast<SQLULEN>(reinterpret_cast<uintptr_t>(value)); }

// Copies the bytes of value with memcpy, so the caller's buffer need not be aligned for T. A null
// out skips the write but the callers still report the length.
template <typename T> void store(SQLPOINTER out, T value) {
  if (out != nullptr)
    std::memcpy(out, &value, sizeof value);
}

// Stores or checks one connection attribute. Values that are not stored here (the ignored and
// fixed ones) are answered from constants by getConnectAttr or give HY092 there.
SQLRETURN setConnectAttr(Dbc &dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  (void)length;
  // n is only meaningful for numeric attributes; the current catalog reads value as text instead.
  SQLULEN n = asInteger(value);
  switch (attribute) {
  case SQL_ATTR_AUTOCOMMIT:
    // Only the two defined values are accepted; anything else fails with HY024 and leaves
    // autocommit as it was.
    if (n != SQL_AUTOCOMMIT_ON && n != SQL_AUTOCOMMIT_OFF)
      return failWith(dbc.diag, "HY024");
    // Only the switch from off to on with an open transaction commits. Off to off, on to on, or on
    // without an open transaction just sets the flag below.
    if (n == SQL_AUTOCOMMIT_ON && !dbc.autocommit && dbc.inTransaction) {
      // Switching autocommit on commits the open transaction.
      for (Stmt *stmt : dbc.statements)
        closeResult(*stmt);
      // The COMMIT runs on the connection's control statement, after every application statement's
      // result has been closed.
      KelDBC_Handle link = dbc.link;
      int32_t id = dbc.controlStatement;
      // Timeouts are applied before each library call, so a changed connection timeout takes
      // effect for this COMMIT.
      applyConnectionTimeouts(dbc);
      // If the COMMIT fails, the function returns before the flags change: autocommit stays off
      // and inTransaction stays true, so the application can retry or roll back.
      if (callLibrary(dbc.diag, [&] { return KelDBC_ExecDirect(link, id, "COMMIT"); }) == 0)
        return SQL_ERROR;
      dbc.inTransaction = false;
    }
    // Reached only after any needed COMMIT succeeded.
    dbc.autocommit = n == SQL_AUTOCOMMIT_ON;
    return SQL_SUCCESS;
  // Stored without checks and only reported back by getConnectAttr.
  case SQL_ATTR_LOGIN_TIMEOUT:
    dbc.loginTimeout = static_cast<SQLUINTEGER>(n);
    return SQL_SUCCESS;
  case SQL_ATTR_CONNECTION_TIMEOUT:
    dbc.connectionTimeout = static_cast<SQLUINTEGER>(n);
    return SQL_SUCCESS;
  case SQL_ATTR_ACCESS_MODE:
    dbc.accessMode = static_cast<SQLUINTEGER>(n);
    return SQL_SUCCESS;
  case SQL_ATTR_TXN_ISOLATION:
    // Any other level is accepted with warning 01S02 and nothing is stored; getConnectAttr always
    // reports SQL_TXN_SERIALIZABLE.
    if (n != SQL_TXN_SERIALIZABLE) {
      addDiag(dbc.diag, "01S02", "Transactions are always serializable");
      return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
  case SQL_ATTR_METADATA_ID:
    dbc.metadataId = static_cast<SQLUINTEGER>(n);
    return SQL_SUCCESS;
  // These are accepted and ignored. Nothing is stored, and getConnectAttr has no case for them, so
  // reading one back gives HY092.
  case SQL_ATTR_QUIET_MODE:
  case SQL_ATTR_TRACE:
  case SQL_ATTR_TRACEFILE:
  case SQL_ATTR_TRANSLATE_LIB:
  case SQL_ATTR_TRANSLATE_OPTION:
  case SQL_ATTR_ODBC_CURSORS:
    return SQL_SUCCESS;
  // Only SQL_ASYNC_ENABLE_OFF is accepted; getConnectAttr always reports it.
  case SQL_ATTR_ASYNC_ENABLE:
    if (n != SQL_ASYNC_ENABLE_OFF)
      return failWith(dbc.diag, "HYC00", "Asynchronous execution is not supported");
    return SQL_SUCCESS;
  // The catalog cannot be changed. Naming the database already in use succeeds, but only while
  // connected; before connecting even a matching name gets HYC00.
  case SQL_ATTR_CURRENT_CATALOG: {
    std::string name;
    // length is the text's length as the application gave it; inputText records its own diagnostic
    // on failure.
    if (!inputText(dbc.diag, static_cast<SQLCHAR *>(value), length, name))
      return SQL_ERROR;
    if (dbc.link != nullptr && name == dbc.settings.database)
      return SQL_SUCCESS;
    return failWith(dbc.diag, "HYC00", "The database is chosen when connecting");
  }
  // Always refused, whatever the value.
  case SQL_ATTR_PACKET_SIZE:
    return failWith(dbc.diag, "HYC00");
  default:
    return failWith(dbc.diag, "HY092");
  }
}

// bufferLength matters only for the current catalog, the one text attribute; every other answer is
// a fixed-size SQLUINTEGER.
SQLRETURN getConnectAttr(Dbc &dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                         SQLINTEGER *length) {
  // Writes v through store and reports its size in bytes (4 for SQLUINTEGER), ignoring
  // bufferLength.
  auto uinteger = [&](SQLUINTEGER v) -> SQLRETURN {
    store(value, v);
    if (length != nullptr)
      *length = static_cast<SQLINTEGER>(sizeof v);
    return SQL_SUCCESS;
  };
  switch (attribute) {
  case SQL_ATTR_AUTOCOMMIT:
    return uinteger(dbc.autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
  case SQL_ATTR_LOGIN_TIMEOUT:
    return uinteger(dbc.loginTimeout);
  case SQL_ATTR_CONNECTION_TIMEOUT:
    return uinteger(dbc.connectionTimeout);
  case SQL_ATTR_ACCESS_MODE:
    return uinteger(dbc.accessMode);
  case SQL_ATTR_TXN_ISOLATION:
    return uinteger(SQL_TXN_SERIALIZABLE);
  case SQL_ATTR_METADATA_ID:
    return uinteger(dbc.metadataId);
  case SQL_ATTR_ASYNC_ENABLE:
    return uinteger(SQL_ASYNC_ENABLE_OFF);
  case SQL_ATTR_AUTO_IPD:
    return uinteger(SQL_FALSE);
  case SQL_ATTR_CONNECTION_DEAD:
    // A connection that never connected counts as dead, as does one flagged broken.
    return uinteger(dbc.link == nullptr || dbc.broken ? SQL_CD_TRUE : SQL_CD_FALSE);
  case SQL_ATTR_CURRENT_CATALOG:
    // 08003: there is no database name to report before connecting.
    if (dbc.link == nullptr)
      return failWith(dbc.diag, "08003");
    // outputText writes the name within bufferLength and sets length; its false result becomes
    // SQL_ERROR with its diagnostic already recorded.
    return outputText(dbc.diag, dbc.settings.database, value, bufferLength, length) ? SQL_SUCCESS
                                                                                     : SQL_ERROR;
  default:
    return failWith(dbc.diag, "HY092");
  }
}

// The string length is not needed: no statement attribute here is text.
SQLRETURN setStmtAttr(Stmt &s, SQLINTEGER attribute, SQLPOINTER value) {
  SQLULEN n = asInteger(value);
  switch (attribute) {
  // The ODBC 2 rowset size and the ODBC 3 row array size share one field, so setting either
  // changes both; zero rows per fetch is refused.
  case SQL_ATTR_ROW_ARRAY_SIZE:
  case SQL_ROWSET_SIZE:
    if (n == 0)
      return failWith(s.diag, "HY024");
    s.rowArraySize = n;
    return SQL_SUCCESS;
  case SQL_ATTR_ROW_BIND_TYPE:
    s.rowBindType = n;
    return SQL_SUCCESS;
  // The pointer attributes store the application's addresses as given; what they point to is not
  // copied here, so those buffers must stay valid while the statement uses them.
  case SQL_ATTR_ROW_BIND_OFFSET_PTR:
    s.rowBindOffset = static_cast<SQLLEN *>(value);
    return SQL_SUCCESS;
  case SQL_ATTR_ROWS_FETCHED_PTR:
    s.rowsFetched = static_cast<SQLULEN *>(value);
    return SQL_SUCCESS;
  case SQL_ATTR_ROW_STATUS_PTR:
    s.rowStatus = static_cast<SQLUSMALLINT *>(value);
    return SQL_SUCCESS;
  case SQL_ATTR_ROW_OPERATION_PTR:
    s.rowOperation = static_cast<SQLUSMALLINT *>(value);
    return SQL_SUCCESS;
  // Zero parameter sets is refused with HY024, as for the row array size.
  case SQL_ATTR_PARAMSET_SIZE:
    if (n == 0)
      return failWith(s.diag, "HY024");
    s.paramsetSize = n;
    return SQL_SUCCESS;
  case SQL_ATTR_PARAM_BIND_TYPE:
    s.paramBindType = n;
    return SQL_SUCCESS;
  case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
    s.paramBindOffset = static_cast<SQLLEN *>(value);
    return SQL_SUCCESS;
  case SQL_ATTR_PARAMS_PROCESSED_PTR:
    s.paramsProcessed = static_cast<SQLULEN *>(value);
    return SQL_SUCCESS;
  case SQL_ATTR_PARAM_STATUS_PTR:
    s.paramStatus = static_cast<SQLUSMALLINT *>(value);
    return SQL_SUCCESS;
  case SQL_ATTR_PARAM_OPERATION_PTR:
    // Only a null array is accepted; getStmtAttr always reports null.
    if (value != nullptr)
      return failWith(s.diag, "HYC00", "Parameter operation arrays are not supported");
    return SQL_SUCCESS;
  // These four are stored without range checks.
  case SQL_ATTR_QUERY_TIMEOUT:
    s.queryTimeout = n;
    return SQL_SUCCESS;
  case SQL_ATTR_MAX_ROWS:
    s.maxRows = n;
    return SQL_SUCCESS;
  case SQL_ATTR_MAX_LENGTH:
    s.maxLength = n;
    return SQL_SUCCESS;
  case SQL_ATTR_NOSCAN:
    s.noScan = n;
    return SQL_SUCCESS;
  // Only SQL_RD_ON is accepted; getStmtAttr always reports it.
  case SQL_ATTR_RETRIEVE_DATA:
    if (n != SQL_RD_ON)
      return failWith(s.diag, "HYC00", "Fetching without data is not supported");
    return SQL_SUCCESS;
  case SQL_ATTR_METADATA_ID:
    s.metadataId = n;
    return SQL_SUCCESS;
  // Another cursor type is accepted with 01S02 and nothing is stored; getStmtAttr keeps reporting
  // forward-only.
  case SQL_ATTR_CURSOR_TYPE:
    if (n != SQL_CURSOR_FORWARD_ONLY) {
      addDiag(s.diag, "01S02", "Cursors are forward-only");
      return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
  case SQL_ATTR_CONCURRENCY:
    if (n != SQL_CONCUR_READ_ONLY) {
      addDiag(s.diag, "01S02", "Cursors are read-only");
      return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
  // Unlike the cursor type, asking for a scrollable cursor is a hard HYC00 error rather than a
  // warning.
  case SQL_ATTR_CURSOR_SCROLLABLE:
    if (n != SQL_NONSCROLLABLE)
      return failWith(s.diag, "HYC00", "Cursors are forward-only");
    return SQL_SUCCESS;
  // SQL_UNSPECIFIED and SQL_INSENSITIVE are both accepted; getStmtAttr reports SQL_INSENSITIVE
  // either way.
  case SQL_ATTR_CURSOR_SENSITIVITY:
    if (n != SQL_UNSPECIFIED && n != SQL_INSENSITIVE)
      return failWith(s.diag, "HYC00");
    return SQL_SUCCESS;
  case SQL_ATTR_USE_BOOKMARKS:
    if (n != SQL_UB_OFF)
      return failWith(s.diag, "HYC00", "Bookmarks are not supported");
    return SQL_SUCCESS;
  case SQL_ATTR_ASYNC_ENABLE:
    if (n != SQL_ASYNC_ENABLE_OFF)
      return failWith(s.diag, "HYC00", "Asynchronous execution is not supported");
    return SQL_SUCCESS;
  // Zero is accepted silently; any other value gets 01S02 and is not stored.
  case SQL_ATTR_KEYSET_SIZE:
  case SQL_ATTR_SIMULATE_CURSOR:
  case SQL_ATTR_ENABLE_AUTO_IPD:
    if (n != 0) {
      addDiag(s.diag, "01S02");
      return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
  // Only null or the statement's own built-in descriptors are accepted, and nothing changes either
  // way; any other descriptor handle is HYC00.
  case SQL_ATTR_APP_ROW_DESC:
  case SQL_ATTR_APP_PARAM_DESC:
    if (value == nullptr || value == &s.ard || value == &s.apd)
      return SQL_SUCCESS;
    return failWith(s.diag, "HYC00", "Explicitly allocated descriptors are not supported");
  case SQL_ATTR_IMP_ROW_DESC:
  case SQL_ATTR_IMP_PARAM_DESC:
    // HY017: the implementation descriptors are read-only.
    return failWith(s.diag, "HY017");
  default:
    return failWith(s.diag, "HY092");
  }
}

// Reads one statement attribute. Numeric answers are written as SQLULEN and pointer answers as the
// address itself; length always gets the written size in bytes.
SQLRETURN getStmtAttr(Stmt &s, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER *length) {
  // Writes v as an SQLULEN; the reported size follows the platform's SQLULEN width.
  auto ulen = [&](SQLULEN v) -> SQLRETURN {
    store(value, v);
    if (length != nullptr)
      *length = static_cast<SQLINTEGER>(sizeof v);
    return SQL_SUCCESS;
  };
  // Writes the pointer value itself into the caller's buffer; the const_cast only fits store's
  // template, nothing is written through p.
  auto pointer = [&](const void *p) -> SQLRETURN {
    store(value, const_cast<void *>(p));
    if (length != nullptr)
      *length = static_cast<SQLINTEGER>(sizeof p);
    return SQL_SUCCESS;
  };
  switch (attribute) {
  case SQL_ATTR_ROW_ARRAY_SIZE:
  case SQL_ROWSET_SIZE: return ulen(s.rowArraySize);
  case SQL_ATTR_ROW_BIND_TYPE: return ulen(s.rowBindType);
  case SQL_ATTR_ROW_BIND_OFFSET_PTR: return pointer(s.rowBindOffset);
  case SQL_ATTR_ROWS_FETCHED_PTR: return pointer(s.rowsFetched);
  case SQL_ATTR_ROW_STATUS_PTR: return pointer(s.rowStatus);
  case SQL_ATTR_ROW_OPERATION_PTR: return pointer(s.rowOperation);
  case SQL_ATTR_PARAMSET_SIZE: return ulen(s.paramsetSize);
  case SQL_ATTR_PARAM_BIND_TYPE: return ulen(s.paramBindType);
  case SQL_ATTR_PARAM_BIND_OFFSET_PTR: return pointer(s.paramBindOffset);
  case SQL_ATTR_PARAMS_PROCESSED_PTR: return pointer(s.paramsProcessed);
  case SQL_ATTR_PARAM_STATUS_PTR: return pointer(s.paramStatus);
  // Always null, as setStmtAttr accepts nothing else.
  case SQL_ATTR_PARAM_OPERATION_PTR: return pointer(nullptr);
  case SQL_ATTR_QUERY_TIMEOUT: return ulen(s.queryTimeout);
  case SQL_ATTR_MAX_ROWS: return ulen(s.maxRows);
  case SQL_ATTR_MAX_LENGTH: return ulen(s.maxLength);
  case SQL_ATTR_NOSCAN: return ulen(s.noScan);
  case SQL_ATTR_RETRIEVE_DATA: return ulen(SQL_RD_ON);
  case SQL_ATTR_METADATA_ID: return ulen(s.metadataId);
  case SQL_ATTR_CURSOR_TYPE: return ulen(SQL_CURSOR_FORWARD_ONLY);
  case SQL_ATTR_CONCURRENCY: return ulen(SQL_CONCUR_READ_ONLY);
  case SQL_ATTR_CURSOR_SCROLLABLE: return ulen(SQL_NONSCROLLABLE);
  case SQL_ATTR_CURSOR_SENSITIVITY: return ulen(SQL_INSENSITIVE);
  case SQL_ATTR_USE_BOOKMARKS: return ulen(SQL_UB_OFF);
  case SQL_ATTR_ASYNC_ENABLE: return ulen(SQL_ASYNC_ENABLE_OFF);
  case SQL_ATTR_KEYSET_SIZE: return ulen(0);
  case SQL_ATTR_SIMULATE_CURSOR: return ulen(SQL_SC_UNIQUE);
  case SQL_ATTR_ENABLE_AUTO_IPD: return ulen(SQL_FALSE);
  // 24000 without a current row; otherwise the count of rows returned so far stands as the row
  // number.
  case SQL_ATTR_ROW_NUMBER:
    if (!s.hasRow)
      return failWith(s.diag, "24000");
    return ulen(s.rowsReturned);
  // The addresses of the statement's own descriptor objects serve as the descriptor handles the
  // application receives.
  case SQL_ATTR_APP_ROW_DESC: return pointer(&s.ard);
  case SQL_ATTR_APP_PARAM_DESC: return pointer(&s.apd);
  case SQL_ATTR_IMP_ROW_DESC: return pointer(&s.ird);
  case SQL_ATTR_IMP_PARAM_DESC: return pointer(&s.ipd);
  default:
    return failWith(s.diag, "HY092");
  }
}

} // namespace

extern "C" {

// The string length is unused: no environment attribute here is text.
SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV environmentHandle, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER stringLength) {
  (void)stringLength;
  return withEnv(environmentHandle, [&](Env &env) -> SQLRETURN {
    SQLULEN n = asInteger(value);
    switch (attribute) {
    case SQL_ATTR_ODBC_VERSION:
      // Accepts ODBC 2, ODBC 3 and 380, the ODBC 3.8 version value; anything else is HY024.
      if (n != SQL_OV_ODBC2 && n != SQL_OV_ODBC3 && n != 380)
        return failWith(env.diag, "HY024");
      // The version is fixed once any connection is allocated on the environment (HY010), since
      // connections read it.
      if (!env.connections.empty())
        return failWith(env.diag, "HY010");
      env.odbcVersion = static_cast<SQLINTEGER>(n);
      return SQL_SUCCESS;
    case SQL_ATTR_OUTPUT_NTS:
      // Output strings are always null-terminated, so only SQL_TRUE can be set.
      if (n != SQL_TRUE)
        return failWith(env.diag, "HYC00", "Strings are always terminated");
      return SQL_SUCCESS;
    case SQL_ATTR_CONNECTION_POOLING:
    case SQL_ATTR_CP_MATCH:
      return SQL_SUCCESS; // pooling is the driver manager's
    default:
      return failWith(env.diag, "HY092");
    }
  });
}

// Every answer is a 4-byte SQLINTEGER, so bufferLength is not needed.
SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV environmentHandle, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER bufferLength, SQLINTEGER *stringLength) {
  (void)bufferLength;
  return withEnv(environmentHandle, [&](Env &env) -> SQLRETURN {
    // Each case sets v and breaks to the shared write below; only an unknown attribute returns
    // early.
    SQLINTEGER v = 0;
    switch (attribute) {
    case SQL_ATTR_ODBC_VERSION: v = env.odbcVersion; break;
    case SQL_ATTR_OUTPUT_NTS: v = SQL_TRUE; break;
    case SQL_ATTR_CONNECTION_POOLING: v = SQL_CP_OFF; break;
    case SQL_ATTR_CP_MATCH: v = SQL_CP_STRICT_MATCH; break;
    default: return failWith(env.diag, "HY092");
    }
    store(value, v);
    if (stringLength != nullptr)
      *stringLength = static_cast<SQLINTEGER>(sizeof v);
    return SQL_SUCCESS;
  });
}

// stringLength reaches setConnectAttr, where only the current catalog reads it.
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC connectionHandle, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER stringLength) {
  return withDbc(connectionHandle,
                 [&](Dbc &dbc) { return setConnectAttr(dbc, attribute, value, stringLength); });
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC connectionHandle, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER bufferLength, SQLINTEGER *stringLength) {
  return withDbc(connectionHandle, [&](Dbc &dbc) {
    return getConnectAttr(dbc, attribute, value, bufferLength, stringLength);
  });
}

// The ODBC 2 form passes the value as an integer; it is widened back into a pointer, and SQL_NTS
// makes a catalog name read as null-terminated text.
SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC connectionHandle, SQLUSMALLINT option, SQLULEN value) {
  return withDbc(connectionHandle, [&](Dbc &dbc) {
    return setConnectAttr(dbc, option, reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(value)), SQL_NTS);
  });
}

// ODBC 2 gives no buffer length, so the catalog buffer is taken as SQL_MAX_OPTION_STRING_LENGTH
// bytes; other options are numbers and need none. No length is reported back.
SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC connectionHandle, SQLUSMALLINT option, SQLPOINTER value) {
  return withDbc(connectionHandle, [&](Dbc &dbc) {
    return getConnectAttr(dbc, option, value, option == SQL_ATTR_CURRENT_CATALOG ? SQL_MAX_OPTION_STRING_LENGTH : 0,
                          nullptr);
  });
}

// stringLength is unused: no statement attribute is text.
SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT statementHandle, SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER stringLength) {
  (void)stringLength;
  return withStmt(statementHandle, [&](Stmt &s) { return setStmtAttr(s, attribute, value); });
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT statementHandle, SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER bufferLength, SQLINTEGER *stringLength) {
  (void)bufferLength;
  return withStmt(statementHandle, [&](Stmt &s) { return getStmtAttr(s, attribute, value, stringLength); });
}

// The ODBC 2 integer is widened back into a pointer, as setStmtAttr reads numbers from the
// pointer's bits.
SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT statementHandle, SQLUSMALLINT option, SQLULEN value) {
  return withStmt(statementHandle, [&](Stmt &s) {
    return setStmtAttr(s, option, reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(value)));
  });
}

// The ODBC 2 form has no length output, so nullptr tells the getter to skip it.
SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT statementHandle, SQLUSMALLINT option, SQLPOINTER value) {
  return withStmt(statementHandle, [&](Stmt &s) { return getStmtAttr(s, option, value, nullptr); });
}

// The wide forms. The only text attribute with a meaning here is the
// current catalog; the others are numbers or pointers and pass unchanged.

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC connectionHandle, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER stringLength) {
  // Everything but the current catalog is a number or pointer and goes to the narrow setter
  // untouched.
  return withDbc(connectionHandle, [&](Dbc &dbc) -> SQLRETURN {
    if (attribute != SQL_ATTR_CURRENT_CATALOG)
      return setConnectAttr(dbc, attribute, value, stringLength);
    std::string name;
    // ODBC gives wide lengths in bytes; halving turns them into UTF-16 units (10 bytes become 5
    // units), while negative markers such as SQL_NTS pass as they are.
    SQLINTEGER units = stringLength >= 0 ? stringLength / 2 : stringLength;
    if (!inputWide(dbc.diag, static_cast<SQLWCHAR *>(value), units, dbc.charset, name))
      return SQL_ERROR;
    // The converted name goes on with its exact byte length, so the narrow setter needs no
    // terminator.
    return setConnectAttr(dbc, attribute, &name[0], static_cast<SQLINTEGER>(name.size()));
  });
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC connectionHandle, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER bufferLength, SQLINTEGER *stringLength) {
  return withDbc(connectionHandle, [&](Dbc &dbc) -> SQLRETURN {
    if (attribute != SQL_ATTR_CURRENT_CATALOG)
      return getConnectAttr(dbc, attribute, value, bufferLength, stringLength);
    // 08003 before connecting, as in the narrow getter.
    if (dbc.link == nullptr)
      return failWith(dbc.diag, "08003");
    // A negative byte count cannot size a buffer: HY090.
    if (bufferLength < 0)
      return failWith(dbc.diag, "HY090");
    bool cut = false;
    // bufferLength is in bytes; halving gives the UTF-16 units available. outputWide sets cut when
    // the name did not fit.
    size_t units = outputWide(dbc.settings.database, dbc.charset, static_cast<SQLWCHAR *>(value), bufferLength / 2, cut);
    // Truncation warns with 01004 only when there was a buffer to truncate into; a null value just
    // asks for the length.
    if (cut && value != nullptr)
      addDiag(dbc.diag, "01004");
    // Reported in bytes: a name of 3 units gives 6.
    if (stringLength != nullptr)
      *stringLength = static_cast<SQLINTEGER>(2 * units);
    return SQL_SUCCESS;
  });
}

// No statement attribute is text, so the wide forms are the narrow ones.
SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT statementHandle, SQLINTEGER attribute, SQLPOINTER value,
                                  SQLINTEGER stringLength) {
  return SQLSetStmtAttr(statementHandle, attribute, value, stringLength);
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT statementHandle, SQLINTEGER attribute, SQLPOINTER value,
                                  SQLINTEGER bufferLength, SQLINTEGER *stringLength) {
  return SQLGetStmtAttr(statementHandle, attribute, value, bufferLength, stringLength);
}

SQLRETURN SQL_API SQLSetConnectOptionW(SQLHDBC connectionHandle, SQLUSMALLINT option, SQLULEN value) {
  // As SQLSetConnectOption, but through the wide setter so a catalog name is read as
  // null-terminated UTF-16.
  return SQLSetConnectAttrW(connectionHandle, option, reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(value)),
                            SQL_NTS);
}

SQLRETURN SQL_API SQLGetConnectOptionW(SQLHDBC connectionHandle, SQLUSMALLINT option, SQLPOINTER value) {
  // The ODBC 2 buffer is taken as SQL_MAX_OPTION_STRING_LENGTH characters, twice as many bytes in
  // UTF-16.
  return SQLGetConnectAttrW(connectionHandle, option, value,
                            option == SQL_ATTR_CURRENT_CATALOG ? 2 * SQL_MAX_OPTION_STRING_LENGTH : 0, nullptr);
}

} // extern "C"
