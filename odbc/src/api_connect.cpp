// Connecting, disconnecting and ending transactions.

#include "dsn_profile.h"
#include "entry.h"
#include "sql_text.h"
#include "statement_run.h"

namespace kelodbc {
// Declared for SQLDisconnect, whose loop ends only if each call takes the statement off
// dbc.statements.
void destroyStatement(Stmt *stmt);
}

using namespace kelodbc;

namespace {

// Checks the settings before touching the handle, then stores them and the charset on dbc and
// opens the library link plus a control statement used later for COMMIT and ROLLBACK. dbc.link is
// set only once both have succeeded, so any failure leaves the handle unconnected.
SQLRETURN connectWith(Dbc &dbc, const ConnectionSettings &settings) {
  // A handle that already holds a link reports 08002 and keeps its current settings.
  if (dbc.link != nullptr)
    return failWith(dbc.diag, "08002");
  if (settings.database.empty())
    return failWith(dbc.diag, "08001", "No database given: set DATABASE in the DSN or the connection string");
  if (settings.user.empty())
    return failWith(dbc.diag, "28000", "No user given: set UID in the DSN or the connection string");
  Charset charset = Charset::Utf8;
  // A charset name that findCharset rejects fails with HY024 before dbc.settings is changed.
  if (!findCharset(settings.charset, charset))
    return failWith(dbc.diag, "HY024", "Unsupported CHARSET (UTF-8 and ISO-8859-1 are)");
  // Stored before the connect call so the lambda below reads its strings from dbc.settings.
  dbc.settings = settings;
  dbc.charset = charset;
  applyConnectionTimeouts(dbc);
  const ConnectionSettings &s = dbc.settings;
  KelDBC_Handle link = callLibrary(dbc.diag, [&] {
    // An empty server name goes to the library as a null pointer; the other strings are passed as
    // they are, empty or not.
    return KelDBC_Connect(s.server.empty() ? nullptr : s.server.c_str(), s.recordMode,
                          s.database.c_str(), s.location.c_str(), s.user.c_str(),
                          s.password.c_str(), s.create);
  });
  if (link == nullptr) {
    // If the library left no diagnostic, a generic 08001 is added so the caller still gets a
    // record.
    if (dbc.diag.records.empty())
      addDiag(dbc.diag, "08001");
    return SQL_ERROR;
  }
  int32_t control = callLibrary(dbc.diag, [&] { return KelDBC_CreateStm(link); });
  // A zero id means no control statement was made. The new link is disconnected, with its
  // diagnostics sent to a local so only the CreateStm error stays on dbc, and dbc.link stays null.
  if (control == 0) {
    Diagnostics ignored;
    callLibrary(ignored, [&] { return KelDBC_Disconnect(link); });
    return SQL_ERROR;
  }
  dbc.link = link;
  dbc.broken = false;
  dbc.controlStatement = control;
  dbc.inTransaction = false;
  return SQL_SUCCESS;
}

// Shared by the connection and environment forms of SQLEndTran; diag is where errors go, which is
// either the connection's own record or the environment's.
SQLRETURN endTransaction(Dbc &dbc, Diagnostics &diag, SQLSMALLINT completion) {
  if (completion != SQL_COMMIT && completion != SQL_ROLLBACK)
    return failWith(diag, "HY012");
  if (dbc.link == nullptr)
    return failWith(diag, "08003");
  // In autocommit mode, or with no open transaction, nothing is sent and the call succeeds, for
  // ROLLBACK as well as COMMIT.
  if (dbc.autocommit || !dbc.inTransaction)
    return SQL_SUCCESS;
  // The driver reports SQL_CB_CLOSE: ending a transaction ends the
  // connection's results, and the prepared statements stay.
  for (Stmt *stmt : dbc.statements)
    closeResult(*stmt);
  applyConnectionTimeouts(dbc);
  KelDBC_Handle link = dbc.link;
  int32_t id = dbc.controlStatement;
  // The command runs on the control statement opened at connect, so no application statement is
  // needed for it.
  const char *command = completion == SQL_COMMIT ? "COMMIT" : "ROLLBACK";
  int32_t ok = callLibrary(diag, [&] { return KelDBC_ExecDirect(link, id, command); });
  // A failed COMMIT leaves inTransaction set, so SQLDisconnect still refuses with 25000; a failed
  // ROLLBACK falls through, clears it and returns SQL_ERROR.
  if (ok == 0 && completion == SQL_COMMIT)
    return SQL_ERROR;
  dbc.inTransaction = false;
  return ok == 0 ? SQL_ERROR : SQL_SUCCESS;
}

// Null gives an empty string, SQL_NTS reads up to the terminator, a positive length takes that
// many bytes, and zero or any other negative length gives an empty string; for example ("abcd", 2)
// yields "ab".
std::string nameText(const SQLCHAR *text, SQLSMALLINT length) {
  if (text == nullptr)
    return std::string();
  if (length == SQL_NTS)
    return reinterpret_cast<const char *>(text);
  return std::string(reinterpret_cast<const char *>(text), length > 0 ? static_cast<size_t>(length) : 0);
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLConnect(SQLHDBC connectionHandle, SQLCHAR *serverName, SQLSMALLINT nameLength1,
                             SQLCHAR *userName, SQLSMALLINT nameLength2, SQLCHAR *authentication,
                             SQLSMALLINT nameLength3) {
  return withDbc(connectionHandle, [&](Dbc &dbc) -> SQLRETURN {
    std::string dsn = nameText(serverName, nameLength1);
    // A null or empty DSN argument fails with IM002 before any settings are read.
    if (dsn.empty())
      return failWith(dbc.diag, "IM002", "No data source name given");
    // The DSN is the only attribute, so every other setting comes from the DSN entry through
    // readDsnValue.
    Attributes attributes{{"DSN", dsn}};
    ConnectionSettings settings;
    std::string error;
    if (!resolveSettings(attributes, readDsnValue, settings, error))
      return failWith(dbc.diag, "HY024", error.c_str());
    std::string user = nameText(userName, nameLength2);
    std::string password = nameText(authentication, nameLength3);
    // Non-empty user and password arguments override the DSN values; empty or null ones keep what
    // the DSN holds.
    if (!user.empty())
      settings.user = user;
    if (!password.empty())
      settings.password = password;
    return connectWith(dbc, settings);
  });
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC connectionHandle, SQLHWND windowHandle,
                                   SQLCHAR *inConnectionString, SQLSMALLINT stringLength1,
                                   SQLCHAR *outConnectionString, SQLSMALLINT bufferLength,
                                   SQLSMALLINT *stringLength2Ptr, SQLUSMALLINT driverCompletion) {
  (void)windowHandle;
  return withDbc(connectionHandle, [&](Dbc &dbc) -> SQLRETURN {
    switch (driverCompletion) {
    case SQL_DRIVER_NOPROMPT:
    case SQL_DRIVER_COMPLETE:
    case SQL_DRIVER_PROMPT:
    case SQL_DRIVER_COMPLETE_REQUIRED:
      break; // The driver has no dialog: every form connects with what it was given.
    default:
      return failWith(dbc.diag, "HY110", "Invalid driver completion");
    }
    std::string text;
    if (!inputText(dbc.diag, inConnectionString, stringLength1, text))
      return SQL_ERROR;
    Attributes attributes;
    std::string error;
    // A malformed connection string fails with 08001 and the parser's message.
    if (!parseConnectionString(text, attributes, error))
      return failWith(dbc.diag, "08001", error.c_str());
    ConnectionSettings settings;
    if (!resolveSettings(attributes, readDsnValue, settings, error))
      return failWith(dbc.diag, "HY024", error.c_str());
    SQLRETURN rc = connectWith(dbc, settings);
    if (rc == SQL_ERROR)
      return rc;
    // The completed string is built from the settings connectWith stored on dbc, so it carries
    // values resolved from the DSN as well as the keys given.
    outputText(dbc.diag, completedConnectionString(dbc.settings), outConnectionString,
               bufferLength, stringLength2Ptr);
    return rc;
  });
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC connectionHandle) {
  return withDbc(connectionHandle, [&](Dbc &dbc) -> SQLRETURN {
    if (dbc.link == nullptr)
      return failWith(dbc.diag, "08003");
    // An open manual transaction blocks the disconnect with 25000, leaving the link and statements
    // as they are.
    if (!dbc.autocommit && dbc.inTransaction)
      return failWith(dbc.diag, "25000", "A transaction is open: commit or roll it back first");
    // Statements are freed from the back of the list before the link is closed.
    while (!dbc.statements.empty())
      destroyStatement(dbc.statements.back());
    KelDBC_Handle link = dbc.link;
    Diagnostics ignored;
    // Errors from the library's disconnect are dropped; the handle is reset to unconnected either
    // way.
    callLibrary(ignored, [&] { return KelDBC_Disconnect(link); });
    dbc.link = nullptr;
    dbc.controlStatement = 0;
    dbc.inTransaction = false;
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completionType) {
  if (handleType == SQL_HANDLE_DBC)
    return withDbc(handle, [&](Dbc &dbc) { return endTransaction(dbc, dbc.diag, completionType); });
  if (handleType == SQL_HANDLE_ENV)
    return withEnv(handle, [&](Env &env) -> SQLRETURN {
      SQLRETURN rc = SQL_SUCCESS;
      // Only connected handles are ended. Errors go to env.diag, and one failing connection makes
      // the whole call SQL_ERROR while the rest are still processed.
      for (Dbc *dbc : env.connections)
        if (dbc->link != nullptr && endTransaction(*dbc, env.diag, completionType) == SQL_ERROR)
          rc = SQL_ERROR;
      return rc;
    });
  return SQL_INVALID_HANDLE;
}

SQLRETURN SQL_API SQLTransact(SQLHENV environmentHandle, SQLHDBC connectionHandle, SQLUSMALLINT completionType) {
  // A non-null connection handle takes precedence over the environment handle.
  if (connectionHandle != SQL_NULL_HDBC)
    return SQLEndTran(SQL_HANDLE_DBC, connectionHandle, static_cast<SQLSMALLINT>(completionType));
  return SQLEndTran(SQL_HANDLE_ENV, environmentHandle, static_cast<SQLSMALLINT>(completionType));
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC connectionHandle, SQLCHAR *inStatementText, SQLINTEGER textLength1,
                               SQLCHAR *outStatementText, SQLINTEGER bufferLength,
                               SQLINTEGER *textLength2Ptr) {
  return withDbc(connectionHandle, [&](Dbc &dbc) -> SQLRETURN {
    if (inStatementText == nullptr)
      return failWith(dbc.diag, "HY009");
    std::string text;
    if (!inputText(dbc.diag, inStatementText, textLength1, text))
      return SQL_ERROR;
    // The output is the input after translateEscapes; outputText deals with the caller's buffer
    // and its length.
    if (!outputText(dbc.diag, translateEscapes(text), outStatementText, bufferLength, textLength2Ptr))
      return SQL_ERROR;
    return SQL_SUCCESS;
  });
}

// The wide forms. Before a connection there is no charset yet: its texts
// are taken as UTF-8, the default.

SQLRETURN SQL_API SQLConnectW(SQLHDBC connectionHandle, SQLWCHAR *serverName, SQLSMALLINT nameLength1,
                              SQLWCHAR *userName, SQLSMALLINT nameLength2, SQLWCHAR *authentication,
                              SQLSMALLINT nameLength3) {
  // The three wide strings are decoded as UTF-8 inside withDbc so decode errors land on the
  // handle, then passed to SQLConnect as byte strings.
  std::string server, user, password;
  SQLRETURN rc = withDbc(connectionHandle, [&](Dbc &dbc) -> SQLRETURN {
    bool ok = inputWide(dbc.diag, serverName, nameLength1, Charset::Utf8, server) &&
              inputWide(dbc.diag, userName, nameLength2, Charset::Utf8, user) &&
              inputWide(dbc.diag, authentication, nameLength3, Charset::Utf8, password);
    return ok ? SQL_SUCCESS : SQL_ERROR;
  });
  if (rc != SQL_SUCCESS)
    return rc;
  // A null wide argument stays null so SQLConnect treats it as missing; a non-null one points at
  // the decoded bytes, whose length is passed explicitly, so no terminator is needed.
  auto text = [](std::string &t, const SQLWCHAR *given) {
    return given == nullptr ? nullptr : reinterpret_cast<SQLCHAR *>(&t[0]);
  };
  auto length = [](const std::string &t) { return static_cast<SQLSMALLINT>(t.size()); };
  return SQLConnect(connectionHandle, text(server, serverName), length(server), text(user, userName), length(user),
                    text(password, authentication), length(password));
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC connectionHandle, SQLHWND windowHandle,
                                    SQLWCHAR *inConnectionString, SQLSMALLINT stringLength1,
                                    SQLWCHAR *outConnectionString, SQLSMALLINT bufferLength,
                                    SQLSMALLINT *stringLength2Ptr, SQLUSMALLINT driverCompletion) {
  std::string in;
  SQLRETURN rc = withDbc(connectionHandle, [&](Dbc &dbc) -> SQLRETURN {
    // A negative buffer length is rejected before any connect is tried.
    if (bufferLength < 0)
      return failWith(dbc.diag, "HY090");
    return inputWide(dbc.diag, inConnectionString, stringLength1, Charset::Utf8, in) ? SQL_SUCCESS : SQL_ERROR;
  });
  if (rc != SQL_SUCCESS)
    return rc;
  // The narrow result is collected in a 4096-byte scratch buffer and re-encoded afterwards into
  // the caller's wide buffer.
  std::string out(4096, '\0');
  SQLSMALLINT outLength = 0;
  rc = SQLDriverConnect(connectionHandle, windowHandle,
                        inConnectionString == nullptr ? nullptr : reinterpret_cast<SQLCHAR *>(&in[0]),
                        static_cast<SQLSMALLINT>(in.size()), reinterpret_cast<SQLCHAR *>(&out[0]),
                        static_cast<SQLSMALLINT>(out.size()), &outLength, driverCompletion);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
    return rc;
  // outLength is the full narrow length; when it does not fit, only the bytes written are kept, so
  // an outLength of 5000 leaves 4095 characters, with the last scratch byte holding the
  // terminator.
  out.resize(static_cast<size_t>(outLength < 0 ? 0 : outLength) < out.size() ? static_cast<size_t>(outLength)
                                                                              : out.size() - 1);
  return withDbc(connectionHandle, [&](Dbc &dbc) -> SQLRETURN {
    bool cut = false;
    // outputWide returns the units the whole string needs and sets cut when it did not fit; 01004
    // is added only when an output buffer was given.
    size_t units = outputWide(out, Charset::Utf8, outConnectionString, bufferLength, cut);
    if (cut && outConnectionString != nullptr)
      addDiag(dbc.diag, "01004");
    if (stringLength2Ptr != nullptr)
      *stringLength2Ptr = static_cast<SQLSMALLINT>(units > 32767 ? 32767 : units);
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC connectionHandle, SQLWCHAR *inStatementText, SQLINTEGER textLength1,
                                SQLWCHAR *outStatementText, SQLINTEGER bufferLength, SQLINTEGER *textLength2Ptr) {
  return withDbc(connectionHandle, [&](Dbc &dbc) -> SQLRETURN {
    if (inStatementText == nullptr)
      return failWith(dbc.diag, "HY009");
    if (bufferLength < 0)
      return failWith(dbc.diag, "HY090");
    std::string text;
    // Unlike the connect forms, this one decodes and encodes with dbc.charset, the charset stored
    // on dbc by connectWith.
    if (!inputWide(dbc.diag, inStatementText, textLength1, dbc.charset, text))
      return SQL_ERROR;
    bool cut = false;
    size_t units = outputWide(translateEscapes(text), dbc.charset, outStatementText, bufferLength, cut);
    if (cut && outStatementText != nullptr)
      addDiag(dbc.diag, "01004");
    if (textLength2Ptr != nullptr)
      *textLength2Ptr = static_cast<SQLINTEGER>(units);
    return SQL_SUCCESS;
  });
}

} // extern "C"
