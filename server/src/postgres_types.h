// postgres_types.h - what a PostgreSQL column's type means to a client.
//
// A PostgreSQL column is known by its type's OID and its type modifier
// (PQftype and PQfmod of a result, atttypid and atttypmod in pg_attribute).
// One table maps them onto the client's types, in the conventions of the
// SQLite declarations (column_type.h): the column descriptions use it
// through postgresColumnType, the column catalogs through the SQL that
// postgresTypeFieldSql builds from the same table, so the two agree.
#ifndef KELSERVER_POSTGRES_TYPES_H
#define KELSERVER_POSTGRES_TYPES_H

#include "column_type.h"

#include <string>
#include <string_view>

namespace kelserver {

// OIDs of PostgreSQL's built-in types: fixed in its catalog, the same in
// every database and release.
namespace pgtype {
constexpr unsigned kBool = 16;
constexpr unsigned kBytea = 17;
constexpr unsigned kChar = 18; // "char": one byte, PostgreSQL's own catalogs use it
constexpr unsigned kName = 19;
constexpr unsigned kInt8 = 20;
constexpr unsigned kInt2 = 21;
constexpr unsigned kInt4 = 23;
constexpr unsigned kText = 25;
constexpr unsigned kOid = 26;
constexpr unsigned kJson = 114;
constexpr unsigned kFloat4 = 700;
constexpr unsigned kFloat8 = 701;
constexpr unsigned kUnknown = 705;
constexpr unsigned kBpchar = 1042;
constexpr unsigned kVarchar = 1043;
constexpr unsigned kDate = 1082;
constexpr unsigned kTime = 1083;
constexpr unsigned kTimestamp = 1114;
constexpr unsigned kTimestamptz = 1184;
constexpr unsigned kInterval = 1186;
constexpr unsigned kTimetz = 1266;
constexpr unsigned kNumeric = 1700;
constexpr unsigned kUuid = 2950;
constexpr unsigned kJsonb = 3802;
} // namespace pgtype

// The description of a column of type typeOid with modifier typmod (-1 for
// none). Besides the SQLite conventions:
//   int2 SMALLINT, int4 INTEGER, int8 and oid BIGINT (NUMERIC text);
//   numeric(p,s) NUMERIC p, s (a negative scale counts its zeros as digits
//     of precision, a scale beyond the precision is the precision); numeric
//     without a modifier NUMERIC 127, 0: as many digits as a description
//     carries, and its values go out as PostgreSQL writes them;
//   float4 REAL, float8 DOUBLE;
//   text VARCHAR 255; varchar(n) and bpchar(n) VARCHAR and CHAR of n, 255
//     without n or beyond it; name VARCHAR 63; "char" CHAR 1;
//   date DATE, time TIME;
//   timestamp(p) and timestamptz(p) TIMESTAMP (VARCHAR text) as long as
//     their text: 19 characters, a point and p digits (6 without p), and
//     "+HH:MM" for timestamptz;
//   bool BIT, bytea BLOB;
//   uuid VARCHAR 36; json, jsonb and every other type VARCHAR 255 text.
// A domain's columns describe as its base type (libpq reports the base
// type's OID and modifier for them).
ColumnType postgresColumnType(unsigned typeOid, int typmod);

// A PostgreSQL SQL expression for field (DATA_TYPE, TYPE_NAME, PRECISION,
// LENGTH, SCALE or RADIX, upper case) of postgresColumnType(typeOid,
// typmod), where typeOid and typmod are SQL expressions of types oid and
// integer (such as "a.atttypid" and "a.atttypmod"); each is repeated in the
// result, so they should be plain column references. TYPE_NAME is text,
// RADIX an integer or NULL (not a number), the others integers. Empty for
// another field.
std::string postgresTypeFieldSql(std::string_view field, std::string_view typeOid,
                                 std::string_view typmod);

} // namespace kelserver

#endif
