// What every entry point does first and last: take the driver lock, check
// the handle, clear its diagnostics, run, turn warnings into
// SQL_SUCCESS_WITH_INFO, and keep exceptions inside.
#ifndef KELODBC_ENTRY_H
#define KELODBC_ENTRY_H

#include "handles.h"
#include "library_gate.h"

#include <mutex>
#include <new>
#include <string>

namespace kelodbc {

inline SQLRETURN finishCall(Diagnostics &diag, SQLRETURN rc) {
  if (rc == SQL_SUCCESS && !diag.records.empty())
    rc = SQL_SUCCESS_WITH_INFO;
  diag.returnCode = rc;
  return rc;
}

// A connection whose link keldbc reported lost stays dead for
// SQL_ATTR_CONNECTION_DEAD: keldbc itself does not mark it.
inline void noteLostLink(Dbc *dbc, const Diagnostics &diag) {
  for (const DiagRecord &r : diag.records)
    if (r.state == "08S01")
      dbc->broken = true;
}
inline void noteLostLink(Dbc &dbc) { noteLostLink(&dbc, dbc.diag); }
inline void noteLostLink(Stmt &stmt) { noteLostLink(stmt.dbc, stmt.diag); }
inline void noteLostLink(Env &) {}
inline void noteLostLink(Desc &) {}

template <typename Record, typename F>
SQLRETURN runEntry(Record *record, F f) {
  if (record == nullptr)
    return SQL_INVALID_HANDLE;
  clearDiagnostics(record->diag);
  SQLRETURN rc;
  try {
    rc = f(*record);
  } catch (const std::bad_alloc &) {
    record->diag.records.clear();
    addDiag(record->diag, "HY001");
    rc = SQL_ERROR;
  } catch (...) {
    addDiag(record->diag, "HY000", "Unexpected internal failure");
    rc = SQL_ERROR;
  }
  noteLostLink(*record);
  return finishCall(record->diag, rc);
}

template <typename F> SQLRETURN withEnv(SQLHANDLE handle, F f) {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  return runEntry(toEnv(handle), f);
}
template <typename F> SQLRETURN withDbc(SQLHANDLE handle, F f) {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  return runEntry(toDbc(handle), f);
}
template <typename F> SQLRETURN withStmt(SQLHANDLE handle, F f) {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  return runEntry(toStmt(handle), f);
}
template <typename F> SQLRETURN withDesc(SQLHANDLE handle, F f) {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  return runEntry(toDesc(handle), f);
}

// An application's input text: length SQL_NTS for a terminated one. False
// with HY090 for another negative length, HY009 for a null text with a
// length.
bool inputText(Diagnostics &diag, const SQLCHAR *text, SQLINTEGER length, std::string &out);

// Copies text to an application's buffer of bufferLength bytes, cut and
// terminated, with the full length in *outLength (when given). Adds 01004
// when cut. Returns false for a negative bufferLength (HY090).
bool outputText(Diagnostics &diag, const std::string &text, SQLCHAR *buffer,
                SQLLEN bufferLength, SQLLEN *outLength);
bool outputText(Diagnostics &diag, const std::string &text, SQLCHAR *buffer,
                SQLSMALLINT bufferLength, SQLSMALLINT *outLength);
bool outputText(Diagnostics &diag, const std::string &text, SQLPOINTER buffer,
                SQLINTEGER bufferLength, SQLINTEGER *outLength);

// An application's wide input text (length in characters, or SQL_NTS),
// encoded in charset. False with HY090 for another negative length, HY009
// for a null text with a length, 22018 for a character charset lacks.
bool inputWide(Diagnostics &diag, const SQLWCHAR *text, SQLINTEGER length, Charset charset, std::string &out);

// Copies text, decoded from charset to UTF-16, to an application's buffer
// of roomUnits SQLWCHAR units (which may be misaligned), cut on a character
// boundary and terminated. Returns the full length in units; cut says
// whether the buffer held less. A null buffer only measures.
size_t outputWide(const std::string &text, Charset charset, SQLWCHAR *buffer, SQLLEN roomUnits, bool &cut);

} // namespace kelodbc

#endif
