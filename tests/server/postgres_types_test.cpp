// PostgreSQL's type OIDs and modifiers as the client sees them. The same
// mapping against a real PostgreSQL is in postgres_catalog_test.cpp.
#include "postgres_types.h"

#include <gtest/gtest.h>

namespace kelserver {
namespace {

// PostgreSQL packs a numeric modifier as ((precision << 16) | scale) + 4 and a varchar modifier as
// length + 4, while a timestamp's modifier is its count of fractional digits as is; -1 means none.
// For numeric(8,2) the modifier is (8 << 16 | 2) + 4, and the expected length 10 is the precision
// plus 2, as in every numeric row here (127 gives 129, 1000 gives 1002).
TEST(PostgresTypes, OidsAndModifiersMapOntoAcceptedCodes) {
  const struct {
    const char *what;
    unsigned oid;
    int typmod;
    TypeKind kind;
    int sqlType;
    const char *typeName;
    int precision;
    int scale;
    int length;
    // Every row expects radix 10 for the number kinds and 0 for texts, dates, bool and bytea.
    int radix;
  } cases[] = {
      {"int2", pgtype::kInt2, -1, TypeKind::SmallInt, 5, "SMALLINT", 5, 0, 2, 10},
      {"int4", pgtype::kInt4, -1, TypeKind::Integer, 4, "INTEGER", 10, 0, 4, 10},
      {"int8", pgtype::kInt8, -1, TypeKind::BigInt, 2, "BIGINT", 19, 0, 20, 10},
      {"oid", pgtype::kOid, -1, TypeKind::BigInt, 2, "BIGINT", 19, 0, 20, 10},
      {"numeric", pgtype::kNumeric, -1, TypeKind::Numeric, 2, "NUMERIC", 127, 0, 129, 10},
      {"numeric(8,2)", pgtype::kNumeric, (8 << 16 | 2) + 4, TypeKind::Numeric, 2, "NUMERIC", 8, 2, 10, 10},
      {"numeric(5)", pgtype::kNumeric, (5 << 16) + 4, TypeKind::Numeric, 2, "NUMERIC", 5, 0, 7, 10},
      {"numeric(5,-2)", pgtype::kNumeric, (5 << 16 | 0x7FE) + 4, TypeKind::Numeric, 2, "NUMERIC", 7, 0, 9, 10},
      {"numeric(3,5)", pgtype::kNumeric, (3 << 16 | 5) + 4, TypeKind::Numeric, 2, "NUMERIC", 5, 5, 7, 10},
      {"numeric(1000,1000)", pgtype::kNumeric, (1000 << 16 | 1000) + 4, TypeKind::Numeric, 2, "NUMERIC", 1000, 1000, 1002, 10},
      {"float4", pgtype::kFloat4, -1, TypeKind::Real, 7, "REAL", 7, 0, 4, 10},
      {"float8", pgtype::kFloat8, -1, TypeKind::Double, 8, "DOUBLE", 15, 0, 8, 10},
      {"text", pgtype::kText, -1, TypeKind::VarChar, 12, "VARCHAR", 255, 0, 255, 0},
      {"varchar", pgtype::kVarchar, -1, TypeKind::VarChar, 12, "VARCHAR", 255, 0, 255, 0},
      {"varchar(20)", pgtype::kVarchar, 24, TypeKind::VarChar, 12, "VARCHAR", 20, 0, 20, 0},
      {"varchar(254)", pgtype::kVarchar, 258, TypeKind::VarChar, 12, "VARCHAR", 254, 0, 254, 0},
      {"varchar(300)", pgtype::kVarchar, 304, TypeKind::VarChar, 12, "VARCHAR", 255, 0, 255, 0},
      {"name", pgtype::kName, -1, TypeKind::VarChar, 12, "VARCHAR", 63, 0, 63, 0},
      {"bpchar(3)", pgtype::kBpchar, 7, TypeKind::Char, 1, "CHAR", 3, 0, 3, 0},
      {"bpchar", pgtype::kBpchar, -1, TypeKind::Char, 1, "CHAR", 255, 0, 255, 0},
      {"\"char\"", pgtype::kChar, -1, TypeKind::Char, 1, "CHAR", 1, 0, 1, 0},
      {"date", pgtype::kDate, -1, TypeKind::Date, 9, "DATE", 10, 0, 6, 0},
      {"time", pgtype::kTime, -1, TypeKind::Time, 10, "TIME", 8, 0, 6, 0},
      {"timestamp", pgtype::kTimestamp, -1, TypeKind::Timestamp, 12, "TIMESTAMP", 26, 0, 26, 0},
      {"timestamp(0)", pgtype::kTimestamp, 0, TypeKind::Timestamp, 12, "TIMESTAMP", 19, 0, 19, 0},
      {"timestamp(3)", pgtype::kTimestamp, 3, TypeKind::Timestamp, 12, "TIMESTAMP", 23, 0, 23, 0},
      {"timestamptz", pgtype::kTimestamptz, -1, TypeKind::Timestamp, 12, "TIMESTAMP", 32, 0, 32, 0},
      {"timestamptz(0)", pgtype::kTimestamptz, 0, TypeKind::Timestamp, 12, "TIMESTAMP", 25, 0, 25, 0},
      {"bool", pgtype::kBool, -1, TypeKind::Boolean, -7, "BIT", 1, 0, 1, 0},
      {"bytea", pgtype::kBytea, -1, TypeKind::Blob, 12, "BLOB", 255, 0, 255, 0},
      {"uuid", pgtype::kUuid, -1, TypeKind::VarChar, 12, "VARCHAR", 36, 0, 36, 0},
      {"json", pgtype::kJson, -1, TypeKind::VarChar, 12, "VARCHAR", 255, 0, 255, 0},
      {"jsonb", pgtype::kJsonb, -1, TypeKind::VarChar, 12, "VARCHAR", 255, 0, 255, 0},
      {"interval", pgtype::kInterval, -1, TypeKind::VarChar, 12, "VARCHAR", 255, 0, 255, 0},
      {"timetz", pgtype::kTimetz, -1, TypeKind::VarChar, 12, "VARCHAR", 255, 0, 255, 0},
      {"a user's type", 16384, 12, TypeKind::VarChar, 12, "VARCHAR", 255, 0, 255, 0},
  };
  // The rows also pin edge cases: numeric(5,-2) widens to precision 7 with scale 0, numeric(3,5)
  // raises precision to the scale, varchar(300) is capped at 255, and timestamp widths are 19 plus
  // a point and the digits (26 when unmodified, 23 for three), with timestamptz 6 wider.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The unknown OID 16384 with modifier 12 falls back to VARCHAR 255, so an unlisted type's
    // modifier is not read as a length.
    const ColumnType type = postgresColumnType(c.oid, c.typmod);
    EXPECT_EQ(type.kind, c.kind);
    EXPECT_EQ(type.sqlType, c.sqlType);
    EXPECT_STREQ(type.typeName, c.typeName);
    EXPECT_EQ(type.precision, c.precision);
    EXPECT_EQ(type.scale, c.scale);
    EXPECT_EQ(type.length, c.length);
    EXPECT_EQ(type.radix, c.radix);
  }
}

} // namespace
} // namespace kelserver
