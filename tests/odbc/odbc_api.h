// odbc_api.h - the ODBC entry points the scenarios call, as a table of
// function pointers: filled from the driver manager linked in, or from the
// driver itself loaded at run time (natively and as kelodbc.dll under Wine),
// the way a driver manager finds them.
#ifndef KELODBC_TEST_ODBC_API_H
#define KELODBC_TEST_ODBC_API_H

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <string>

#define ODBC_API_ENTRIES(X)                                                                       \
  X(SQLAllocHandle) X(SQLFreeHandle) X(SQLSetEnvAttr) X(SQLDriverConnect) X(SQLDisconnect)        \
  X(SQLSetConnectAttr) X(SQLGetInfo) X(SQLEndTran) X(SQLExecDirect) X(SQLPrepare) X(SQLExecute)  \
  X(SQLNumParams) X(SQLBindParameter) X(SQLNumResultCols) X(SQLDescribeCol) X(SQLColAttribute)   \
  X(SQLFetch) X(SQLGetData) X(SQLBindCol) X(SQLRowCount) X(SQLFreeStmt) X(SQLCloseCursor)        \
  X(SQLTables) X(SQLColumns) X(SQLGetTypeInfo) X(SQLGetDiagRec)

namespace kelodbc::test {

struct OdbcApi {
#define ODBC_API_MEMBER(name) decltype(&::name) name = nullptr;
  ODBC_API_ENTRIES(ODBC_API_MEMBER)
#undef ODBC_API_MEMBER
};

// Number of entries in the table, for loops over it.
#define ODBC_API_COUNT_ONE(name) +1
constexpr int kOdbcApiEntries = 0 ODBC_API_ENTRIES(ODBC_API_COUNT_ONE);
#undef ODBC_API_COUNT_ONE

// Fills api with the functions lookup(name) finds; the names of those it
// does not find are appended to missing. lookup returns a plain address.
template <typename Lookup> void fillOdbcApi(OdbcApi &api, Lookup lookup, std::string &missing) {
#define ODBC_API_FILL(name)                                                                       \
  api.name = reinterpret_cast<decltype(&::name)>(lookup(#name));                                  \
  if (!api.name)                                                                                  \
    missing += std::string(missing.empty() ? "" : " ") + #name;
  ODBC_API_ENTRIES(ODBC_API_FILL)
#undef ODBC_API_FILL
}

} // namespace kelodbc::test

#endif
