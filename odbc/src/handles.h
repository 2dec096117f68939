// The records behind the ODBC handles: environment, connection, statement
// and the statement's implicit descriptors.
#ifndef KELODBC_HANDLES_H
#define KELODBC_HANDLES_H

#include "charset.h"
#include "column_info.h"
#include "connection_settings.h"
#include "diagnostics.h"
#include "value.h"
#include "value_convert.h"

#include <keldbc.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelodbc {

// Tags at the start of each record, so a stale or foreign handle is
// refused with SQL_INVALID_HANDLE instead of being used.
enum class HandleTag : uint32_t { Env = 0x4B454E56, Dbc = 0x4B444243, Stmt = 0x4B53544D, Desc = 0x4B445343, Dead = 0 };

struct Dbc;
struct Stmt;

struct Env {
  HandleTag tag = HandleTag::Env;
  Diagnostics diag;
  SQLINTEGER odbcVersion = SQL_OV_ODBC3;
  std::vector<Dbc *> connections;
};

struct Dbc {
  HandleTag tag = HandleTag::Dbc;
  Diagnostics diag;
  Env *env = nullptr;
  KelDBC_Handle link = nullptr;
  ConnectionSettings settings;
  Charset charset = Charset::Utf8;
  bool autocommit = true;
  bool inTransaction = false;
  int32_t controlStatement = 0; // runs BEGIN, COMMIT and ROLLBACK
  SQLUINTEGER loginTimeout = 0;
  SQLUINTEGER connectionTimeout = 0;
  SQLUINTEGER accessMode = SQL_MODE_READ_WRITE;
  SQLUINTEGER txnIsolation = SQL_TXN_SERIALIZABLE;
  SQLUINTEGER metadataId = SQL_FALSE;
  bool broken = false; // keldbc reported the link lost (08S01)
  std::vector<Stmt *> statements;
};

struct Stmt;

// One of a statement's four implicit descriptors: they read and write the
// statement's own bindings and results.
struct Desc {
  HandleTag tag = HandleTag::Desc;
  Diagnostics diag;
  Stmt *stmt = nullptr;
  enum class Kind { AppRow, AppParam, ImpRow, ImpParam } kind = Kind::AppRow;
};

struct ColumnBinding {
  SQLSMALLINT cType = SQL_C_DEFAULT;
  SQLPOINTER data = nullptr;
  SQLLEN bufferLength = 0;
  SQLLEN *indicator = nullptr;
  bool bound = false;
};

struct ParamBinding {
  SQLSMALLINT ioType = SQL_PARAM_INPUT;
  SQLSMALLINT cType = SQL_C_DEFAULT;
  SQLSMALLINT sqlType = SQL_VARCHAR;
  SQLULEN columnSize = 0;
  SQLSMALLINT digits = 0;
  SQLPOINTER data = nullptr;
  SQLLEN bufferLength = 0;
  SQLLEN *indicator = nullptr;
  bool bound = false;
};

struct Stmt {
  HandleTag tag = HandleTag::Stmt;
  Diagnostics diag;
  Dbc *dbc = nullptr;
  int32_t id = 0; // kelserver's statement id
  Desc ard, apd, ird, ipd;

  // The statement text as the application gave it (escapes translated) and
  // the text prepared on the server now (NULL parameters written in).
  std::string text;
  std::string serverText;
  bool prepared = false;      // by SQLPrepare: SQLExecute may run it
  bool serverPrepared = false;
  std::vector<size_t> markers;

  std::vector<ColumnBinding> columnBindings; // index 0: column 1
  std::vector<ParamBinding> paramBindings;

  // The result: columns; rows either on the server (a cursor) or here.
  enum class State { Idle, Described, Executed, Cursor, NeedData } state = State::Idle;
  std::vector<ColumnInfo> columns;
  bool localResult = false;
  std::vector<std::vector<Value>> localRows;
  size_t localNext = 0;
  int32_t rowId = 0; // the server's current row, 0 for none
  bool afterLast = false;
  std::vector<std::optional<Value>> rowValues; // the current row, read on demand
  SQLLEN rowCount = -1;
  bool hasRow = false;

  // SQLGetData's progress in the current row.
  SQLUSMALLINT pieceColumn = 0;
  Piece piece;

  // Parameters sent in pieces (SQLParamData, SQLPutData).
  std::vector<std::optional<std::string>> dataAtExec;
  int needDataParam = -1;
  bool putDataStarted = false;

  // Attributes.
  SQLULEN rowArraySize = 1;
  SQLULEN rowBindType = SQL_BIND_BY_COLUMN;
  SQLLEN *rowBindOffset = nullptr;
  SQLULEN *rowsFetched = nullptr;
  SQLUSMALLINT *rowStatus = nullptr;
  SQLUSMALLINT *rowOperation = nullptr;
  SQLULEN paramsetSize = 1;
  SQLULEN paramBindType = SQL_PARAM_BIND_BY_COLUMN;
  SQLLEN *paramBindOffset = nullptr;
  SQLULEN *paramsProcessed = nullptr;
  SQLUSMALLINT *paramStatus = nullptr;
  SQLULEN queryTimeout = 0;
  SQLULEN maxRows = 0;
  SQLULEN maxLength = 0;
  SQLULEN noScan = SQL_NOSCAN_OFF;
  SQLULEN metadataId = SQL_FALSE;
  SQLULEN rowsReturned = 0; // counted against maxRows
};

// Handle checks: the record, or null for a handle that is not one of ours
// of that kind.
Env *toEnv(SQLHANDLE handle);
Dbc *toDbc(SQLHANDLE handle);
Stmt *toStmt(SQLHANDLE handle);
Desc *toDesc(SQLHANDLE handle);

bool odbc3(const Dbc *dbc);

} // namespace kelodbc

#endif
