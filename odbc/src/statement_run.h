// Running statements through keldbc: preparing, binding the parameters'
// texts, executing, describing the result and moving through its rows.
// Each function expects the driver lock held and reports into the
// statement's diagnostics.
#ifndef KELODBC_STATEMENT_RUN_H
#define KELODBC_STATEMENT_RUN_H

#include "handles.h"
#include "library_gate.h"

namespace kelodbc {

// Makes the keldbc call f() with the statement's timeouts and moves the
// errors it reported into diag.
template <typename F> auto callLibrary(Diagnostics &diag, F f) -> decltype(f()) {
  auto result = f();
  collectLibraryErrors(diag);
  return result;
}

// Applies the connection's login and receive timeouts, or the statement's
// query timeout, to the next keldbc calls.
void applyStatementTimeouts(const Stmt &stmt);
void applyConnectionTimeouts(const Dbc &dbc);

// Ends the current result (rows left unread are dropped); the prepared
// statement stays. Never fails from the application's point of view.
void closeResult(Stmt &stmt);

// SQLPrepare: prepares text on the server and describes its columns.
SQLRETURN prepareStatement(Stmt &stmt, const std::string &text);

// SQLExecDirect and SQLExecute: runs the statement with the bound
// parameters. May return SQL_NEED_DATA when a parameter is sent in pieces;
// finishExecution runs it once they are all in.
SQLRETURN executeDirect(Stmt &stmt, const std::string &text);
SQLRETURN executePrepared(Stmt &stmt);
SQLRETURN finishExecution(Stmt &stmt);

// Makes rows and columns held by the driver the statement's result.
void setLocalResult(Stmt &stmt, std::vector<ColumnInfo> columns,
                    std::vector<std::vector<Value>> rows);

// Moves to the next row. got false at the end (not an error).
SQLRETURN nextRow(Stmt &stmt, bool &got);

// The value of column (from 1) in the current row, read from the server
// on first use. Null on failure, with the diagnostic added.
const Value *currentValue(Stmt &stmt, SQLUSMALLINT column);

// Reads the whole result the server holds for the statement into rows
// (catalog functions post-process them). False with diagnostics on
// failure.
bool readAllRows(Stmt &stmt, std::vector<std::vector<Value>> &rows);

// Starts a transaction on the server when autocommit is off and none is
// open.
bool beginTransactionIfNeeded(Dbc &dbc, Diagnostics &diag);

} // namespace kelodbc

#endif
