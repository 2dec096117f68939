// Diagnostic records of one handle, and the driver's own SQLSTATEs with
// their texts.
#ifndef KELODBC_DIAGNOSTICS_H
#define KELODBC_DIAGNOSTICS_H

#include "odbc_headers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelodbc {

// Messages start with the vendor and component prefix the ODBC reference
// asks for; records from keldbc name it as their source.
extern const char kDriverPrefix[];
extern const char kLibraryPrefix[];

struct DiagRecord {
  std::string state;   // five characters, ODBC 3 form
  std::string message; // with its prefix
  int32_t native = 0;
};

struct Diagnostics {
  std::vector<DiagRecord> records;
  SQLRETURN returnCode = SQL_SUCCESS;
  size_t errorsTaken = 0; // records SQLError has handed out already
};

// Empties the records; every entry point but the diagnostic ones starts so.
void clearDiagnostics(Diagnostics &diag);

// Adds a record of the driver's own. message null: the standard text of the
// state (table in diagnostics.cpp).
void addDiag(Diagnostics &diag, const char *state, const char *message = nullptr,
             int32_t native = 0);
// Adds a record and returns SQL_ERROR: the common ending of a failed call.
SQLRETURN failWith(Diagnostics &diag, const char *state, const char *message = nullptr);

// Adds a record that keldbc reported, its ODBC 2 state turned into the
// ODBC 3 one.
void addLibraryDiag(Diagnostics &diag, const char *state, const char *message, int32_t native);

// The ODBC 3 state for a state of either version (S1000 gives HY000,
// S0002 42S02, ...); states without an older form come back unchanged.
std::string odbc3State(const std::string &state);
// The ODBC 2 state an ODBC 2 application expects for an ODBC 3 one.
std::string odbc2State(const std::string &state);

} // namespace kelodbc

#endif
