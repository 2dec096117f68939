// Converting one result value into an application's buffer of a C type,
// with the ODBC reference's rules for truncation (01004, 01S07), range
// (22003), form (22018) and types that do not convert (07006).
#ifndef KELODBC_VALUE_CONVERT_H
#define KELODBC_VALUE_CONVERT_H

#include "charset.h"
#include "odbc_headers.h"
#include "value.h"

namespace kelodbc {

struct CTarget {
  SQLSMALLINT cType = SQL_C_CHAR; // never SQL_C_DEFAULT: resolve it first
  SQLPOINTER data = nullptr;
  SQLLEN bufferLength = 0;        // bytes, for character and binary types
  void *indicator = nullptr;      // SQLLEN: length or SQL_NULL_DATA; may be null or misaligned
  int scale = 0;                  // for SQL_C_NUMERIC
};

// Where SQLGetData stands in one column's value: bytes (characters for
// SQL_C_WCHAR) already handed out, and whether the value is spent.
struct Piece {
  size_t offset = 0;
  bool done = false;
};

struct Converted {
  SQLRETURN rc = SQL_SUCCESS; // SQL_SUCCESS_WITH_INFO, SQL_ERROR, SQL_NO_DATA
  const char *state = nullptr; // with SQL_SUCCESS_WITH_INFO and SQL_ERROR
};

// Writes value into target. piece null: a bound column, converted whole
// at each fetch. piece given: one SQLGetData call, continuing where the
// previous one for this column stopped (character and binary data come in
// parts; other types once, then SQL_NO_DATA).
Converted convertValue(const Value &value, const CTarget &target, Charset charset, Piece *piece);

// Bytes one element of cType takes in an array: bufferLength for
// character and binary data, the C structure's size otherwise.
SQLLEN cTypeSize(SQLSMALLINT cType, SQLLEN bufferLength);
bool variableCType(SQLSMALLINT cType);

// True when the C type is one the driver converts to.
bool knownCType(SQLSMALLINT cType);

} // namespace kelodbc

#endif
