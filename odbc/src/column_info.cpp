/*
 * Turns server column descriptions and driver-side column specs into ColumnInfo records, and
 * derives the ODBC descriptor values from them. describeWireColumn settles the SQL type first,
 * letting the server's type name override the wire code, then sets size and scale by that type;
 * the helpers after it read only sqlType and size. Date and time types stay in their ODBC 3 codes
 * and are mapped to ODBC 2 or to the verbose form only when asked.
 */
#include "column_info.h"

#include "connection_string.h"
#include "keldbc.h"

namespace kelodbc {

namespace {

// The names are checked before the wire type, so a column named BIGINT or BLOB gets its type
// whatever code it arrived with; any wire code not listed ends as SQL_VARCHAR.
SQLSMALLINT refinedType(int32_t wireType, const std::string &upperName) {
  if (upperName == "BIGINT")
    return SQL_BIGINT;
  if (upperName == "BLOB")
    return SQL_VARBINARY;
  if (upperName == "TIMESTAMP" || upperName == "DATETIME" || wireType == KELDBC_SQL_TIMESTAMP)
    return SQL_TYPE_TIMESTAMP;
  switch (wireType) {
  case KELDBC_SQL_CHAR: return SQL_CHAR;
  case KELDBC_SQL_NUMERIC: return SQL_NUMERIC;
  case KELDBC_SQL_DECIMAL: return SQL_DECIMAL;
  case KELDBC_SQL_INTEGER: return SQL_INTEGER;
  case KELDBC_SQL_SMALLINT: return SQL_SMALLINT;
  case KELDBC_SQL_FLOAT: return SQL_FLOAT;
  case KELDBC_SQL_REAL: return SQL_REAL;
  case KELDBC_SQL_DOUBLE: return SQL_DOUBLE;
  case KELDBC_SQL_DATE: return SQL_TYPE_DATE;
  case KELDBC_SQL_TIME: return SQL_TYPE_TIME;
  case KELDBC_SQL_TINYINT: return SQL_TINYINT;
  case KELDBC_SQL_BIT: return SQL_BIT;
  default: return SQL_VARCHAR;
  }
}

// Supplies the type name when the server sent none, and for every driver-side column;
// SQL_VARBINARY is called BLOB, the name that refinedType maps to it.
const char *standardName(SQLSMALLINT sqlType) {
  switch (sqlType) {
  case SQL_CHAR: return "CHAR";
  case SQL_NUMERIC: return "NUMERIC";
  case SQL_DECIMAL: return "DECIMAL";
  case SQL_INTEGER: return "INTEGER";
  case SQL_SMALLINT: return "SMALLINT";
  case SQL_FLOAT: return "FLOAT";
  case SQL_REAL: return "REAL";
  case SQL_DOUBLE: return "DOUBLE";
  case SQL_TYPE_DATE: return "DATE";
  case SQL_TYPE_TIME: return "TIME";
  case SQL_TYPE_TIMESTAMP: return "TIMESTAMP";
  case SQL_TINYINT: return "TINYINT";
  case SQL_BIT: return "BIT";
  case SQL_BIGINT: return "BIGINT";
  case SQL_VARBINARY: return "BLOB";
  default: return "VARCHAR";
  }
}

} // namespace

ColumnInfo describeWireColumn(const char *name, const char *table, const char *typeName,
                              int32_t wireType, int32_t precision, int32_t scale,
                              int32_t nullable, int32_t updatable) {
  ColumnInfo c;
  // name, table and typeName are copied as C strings and must point to terminated text.
  c.name = name;
  c.table = table;
  std::string upper = upperAscii(typeName);
  c.sqlType = refinedType(wireType, upper);
  // The server's own name is kept, upper-cased, so DATETIME stays DATETIME while its type is
  // SQL_TYPE_TIMESTAMP.
  c.typeName = upper.empty() ? standardName(c.sqlType) : upper;
  c.digits = 0;
  switch (c.sqlType) {
  case SQL_CHAR:
  case SQL_VARCHAR:
    // A precision of 0 or below means the server gave none, so 255 characters, or 15 digits for
    // numbers, is assumed.
    c.size = precision > 0 ? static_cast<SQLULEN>(precision) : 255;
    break;
  case SQL_NUMERIC:
  case SQL_DECIMAL:
    c.size = precision > 0 ? static_cast<SQLULEN>(precision) : 15;
    c.digits = static_cast<SQLSMALLINT>(scale);
    break;
  case SQL_INTEGER: c.size = 10; break;
  case SQL_SMALLINT: c.size = 5; break;
  case SQL_TINYINT: c.size = 3; break;
  case SQL_BIGINT: c.size = 19; break;
  case SQL_BIT: c.size = 1; break;
  case SQL_REAL: c.size = 7; break;
  case SQL_FLOAT:
  case SQL_DOUBLE: c.size = 15; break;
  case SQL_TYPE_DATE: c.size = 10; break;
  case SQL_TYPE_TIME: c.size = 8; break;
  case SQL_TYPE_TIMESTAMP:
    // 23 characters fit yyyy-mm-dd hh:mm:ss.fff, with the 3 fraction digits set below.
    c.size = 23;
    c.digits = 3;
    break;
  case SQL_VARBINARY:
    // Values travel as hexadecimal text of at most 255 characters.
    c.size = 127;
    break;
  default:
    c.size = 255;
  }
  // Any code other than 0 or 1 reports that nullability is unknown.
  c.nullable = nullable == 0 ? SQL_NO_NULLS : nullable == 1 ? SQL_NULLABLE : SQL_NULLABLE_UNKNOWN;
  c.updatable = updatable == 1;
  return c;
}

ColumnInfo localColumn(const char *name, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT nullable) {
  ColumnInfo c;
  c.name = name;
  c.sqlType = sqlType;
  c.typeName = standardName(sqlType);
  c.size = size;
  c.nullable = nullable;
  return c;
}

// ODBC 3 callers get the code unchanged; only the three date and time types differ for ODBC 2.
SQLSMALLINT typeForVersion(SQLSMALLINT sqlType, bool odbc3) {
  if (odbc3)
    return sqlType;
  switch (sqlType) {
  case SQL_TYPE_DATE: return SQL_DATE;
  case SQL_TYPE_TIME: return SQL_TIME;
  case SQL_TYPE_TIMESTAMP: return SQL_TIMESTAMP;
  default: return sqlType;
  }
}

SQLSMALLINT verboseType(SQLSMALLINT sqlType) {
  switch (sqlType) {
  case SQL_TYPE_DATE:
  case SQL_TYPE_TIME:
  case SQL_TYPE_TIMESTAMP:
    return SQL_DATETIME;
  default:
    return sqlType;
  }
}

SQLSMALLINT datetimeSubcode(SQLSMALLINT sqlType) {
  switch (sqlType) {
  case SQL_TYPE_DATE: return SQL_CODE_DATE;
  case SQL_TYPE_TIME: return SQL_CODE_TIME;
  case SQL_TYPE_TIMESTAMP: return SQL_CODE_TIMESTAMP;
  default: return 0;
  }
}

SQLLEN displaySize(const ColumnInfo &c) {
  switch (c.sqlType) {
  case SQL_NUMERIC:
  // Precision plus a sign and a decimal point, so NUMERIC(10) displays in 12 characters.
  case SQL_DECIMAL: return static_cast<SQLLEN>(c.size) + 2;
  case SQL_INTEGER: return 11;
  case SQL_SMALLINT: return 6;
  case SQL_TINYINT: return 4;
  case SQL_BIGINT: return 20;
  case SQL_BIT: return 1;
  case SQL_REAL: return 14;
  case SQL_FLOAT:
  case SQL_DOUBLE: return 24;
  // Each byte is shown as two hex digits, so a BLOB of 127 bytes takes 254.
  case SQL_VARBINARY: return static_cast<SQLLEN>(c.size) * 2;
  default: return static_cast<SQLLEN>(c.size);
  }
}

SQLLEN octetLength(const ColumnInfo &c) {
  switch (c.sqlType) {
  case SQL_NUMERIC:
  case SQL_DECIMAL: return static_cast<SQLLEN>(c.size) + 2;
  case SQL_INTEGER: return 4;
  case SQL_SMALLINT: return 2;
  case SQL_TINYINT:
  case SQL_BIT: return 1;
  case SQL_BIGINT: return 8;
  case SQL_REAL: return 4;
  case SQL_FLOAT:
  case SQL_DOUBLE: return 8;
  // These are the sizes of the ODBC date and time structs: three 16-bit fields for a date or a
  // time, and 16 bytes for a timestamp.
  case SQL_TYPE_DATE:
  case SQL_TYPE_TIME: return 6;
  case SQL_TYPE_TIMESTAMP: return 16;
  // Character and binary columns count one byte per unit of size.
  default: return static_cast<SQLLEN>(c.size);
  }
}

// BIT counts as numeric here, so its radix is 10.
SQLSMALLINT numericRadix(SQLSMALLINT sqlType) { return isNumericType(sqlType) ? 10 : 0; }

bool isCharacterType(SQLSMALLINT sqlType) {
  return sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR ||
         sqlType == SQL_WCHAR || sqlType == SQL_WVARCHAR || sqlType == SQL_WLONGVARCHAR;
}

bool isNumericType(SQLSMALLINT sqlType) {
  switch (sqlType) {
  case SQL_NUMERIC: case SQL_DECIMAL: case SQL_INTEGER: case SQL_SMALLINT: case SQL_TINYINT:
  case SQL_BIGINT: case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_BIT:
    return true;
  default:
    return false;
  }
}

} // namespace kelodbc
