// Result columns as the driver describes them to applications, made from
// kelserver's column descriptions or from a driver-side result's own.
#ifndef KELODBC_COLUMN_INFO_H
#define KELODBC_COLUMN_INFO_H

#include "odbc_headers.h"

#include <cstdint>
#include <string>

namespace kelodbc {

struct ColumnInfo {
  std::string name;
  std::string table;
  std::string typeName;
  SQLSMALLINT sqlType = SQL_VARCHAR; // ODBC 3 concise type
  SQLULEN size = 0;                  // column size (precision or characters)
  SQLSMALLINT digits = 0;            // decimal digits (scale)
  SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
  bool updatable = false;
};

// The column that a keldbc description stands for. The wire type alone
// loses what the type name keeps: BIGINT travels as NUMERIC, BLOB and
// TIMESTAMP as VARCHAR; the name gives them back.
ColumnInfo describeWireColumn(const char *name, const char *table, const char *typeName,
                              int32_t wireType, int32_t precision, int32_t scale,
                              int32_t nullable, int32_t updatable);

// A column of a driver-side result (catalogs, type information).
ColumnInfo localColumn(const char *name, SQLSMALLINT sqlType, SQLULEN size,
                       SQLSMALLINT nullable = SQL_NULLABLE);

// The SQL type as an application of ODBC 2 (odbc3 false) or 3 sees it:
// the date and time types have other codes in ODBC 2.
SQLSMALLINT typeForVersion(SQLSMALLINT sqlType, bool odbc3);

// The type's verbose form and subcode (SQL_DATETIME and SQL_CODE_DATE
// for SQL_TYPE_DATE, ...), for SQL_DESC_TYPE and SQL_DATETIME_SUB.
SQLSMALLINT verboseType(SQLSMALLINT sqlType);
SQLSMALLINT datetimeSubcode(SQLSMALLINT sqlType);

// Characters a value of the column takes as text (SQL_DESC_DISPLAY_SIZE),
// bytes it takes in its default C type (SQL_DESC_OCTET_LENGTH), and its
// numeric radix (10, or 0 for types that are not numbers).
SQLLEN displaySize(const ColumnInfo &column);
SQLLEN octetLength(const ColumnInfo &column);
SQLSMALLINT numericRadix(SQLSMALLINT sqlType);
bool isCharacterType(SQLSMALLINT sqlType);
bool isNumericType(SQLSMALLINT sqlType);

} // namespace kelodbc

#endif
