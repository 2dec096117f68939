// column_type.h - what a column's declared SQLite type means to a client.
//
// SQLite keeps whatever a column's declaration says as text; the client
// knows only the ODBC type codes. One mapping serves the column
// descriptions, the values and the column catalogs, so the three agree.
#ifndef KELSERVER_COLUMN_TYPE_H
#define KELSERVER_COLUMN_TYPE_H

#include "sql_types.h"

#include <cstdint>
#include <string_view>

namespace kelserver {

enum class TypeKind {
  TinyInt,
  SmallInt,
  Integer,
  BigInt, // beyond 32 bits: described and sent as NUMERIC text
  Boolean,
  Numeric,
  Decimal,
  Real, // single precision on the wire
  Float,
  Double,
  Date,
  Time,
  Timestamp, // described and sent as VARCHAR text
  Char,
  VarChar,
  Blob,    // described as VARCHAR, sent as hexadecimal text
  Untyped, // no declaration: an expression's column
};

// The type codes of the protocol.
namespace sqltype = keldbc::sqltype;

struct ColumnType {
  TypeKind kind;
  std::int8_t sqlType;  // code in descriptions and catalogs
  const char *typeName; // ODBC name of the type, BIGINT and BLOB aside
  int precision;        // digits for numbers, characters for texts
  int scale;            // digits after the decimal point
  int length;           // bytes of a value on the wire
  int radix;            // 10 for numbers, 0 for everything else
};

// The description that every column of kind has before a declaration
// narrows it: its code, name, precision, scale, length and radix. Untyped
// gives the VARCHAR of an expression's column.
ColumnType columnTypeOfKind(TypeKind kind);

// The type that a declaration such as "VARCHAR(20)", "DECIMAL(10,2)",
// "BOOLEAN" or "" selects, following SQLite's own affinity rules for the
// names it does not know.
ColumnType columnTypeOf(std::string_view declared);

// The type that describes an undeclared column from its first value's
// SQLite storage class (SQLITE_INTEGER, SQLITE_FLOAT, ...).
ColumnType columnTypeOfStorage(int storageClass);

} // namespace kelserver

#endif
