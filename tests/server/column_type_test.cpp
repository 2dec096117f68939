// Declared SQLite types as the client sees them.
#include "column_type.h"

#include <gtest/gtest.h>

#include <string>

namespace kelserver {
namespace {

// Each row pairs a declared column type with the code, type name, precision and scale that
// columnTypeOf must report. BIGINT comes back with code 2, the same as NUMERIC, and TIMESTAMP and
// DATETIME come back with 12, the same as VARCHAR.
TEST(ColumnType, DeclarationsMapOntoAcceptedCodes) {
  const struct {
    const char *declared;
    int sqlType;
    const char *typeName;
    int precision;
    int scale;
  } cases[] = {
      {"INTEGER", 4, "INTEGER", 10, 0},
      {"int", 4, "INTEGER", 10, 0},
      {"SMALLINT", 5, "SMALLINT", 5, 0},
      {"TINYINT", -6, "TINYINT", 3, 0},
      {"BIGINT", 2, "BIGINT", 19, 0},
      {"BOOLEAN", -7, "BIT", 1, 0},
      {"DECIMAL(10, 2)", 3, "DECIMAL", 10, 2},
      {"NUMERIC(5)", 2, "NUMERIC", 5, 0},
      {"MONEY", 2, "NUMERIC", 15, 0},
      {"REAL", 7, "REAL", 7, 0},
      {"FLOAT", 6, "FLOAT", 15, 0},
      {"DOUBLE PRECISION", 8, "DOUBLE", 15, 0},
      {"DATE", 9, "DATE", 10, 0},
      {"TIME", 10, "TIME", 8, 0},
      {"TIMESTAMP", 12, "TIMESTAMP", 23, 0},
      {"DATETIME", 12, "TIMESTAMP", 23, 0},
      {"CHAR(3)", 1, "CHAR", 3, 0},
      {"VARCHAR(40)", 12, "VARCHAR", 40, 0},
      {"VARCHAR(4000)", 12, "VARCHAR", 255, 0},
      {"TEXT", 12, "VARCHAR", 255, 0},
      {"BLOB", 12, "BLOB", 255, 0},
      {"", 12, "VARCHAR", 255, 0},
  };
  for (const auto &c : cases) {
    // Tags any failure with the declared text, so a failing row can be told apart from the other
    // twenty-one.
    SCOPED_TRACE(c.declared);
    // Case is ignored, so "int" gives INTEGER. Lengths over 255 and unsized text are capped, so
    // VARCHAR(4000) and TEXT report precision 255, and an empty declaration falls back to VARCHAR
    // with 255.
    const ColumnType type = columnTypeOf(c.declared);
    EXPECT_EQ(type.sqlType, c.sqlType);
    EXPECT_STREQ(type.typeName, c.typeName);
    EXPECT_EQ(type.precision, c.precision);
    EXPECT_EQ(type.scale, c.scale);
    // Neither timestamps (11) nor anything outside the accepted set.
    EXPECT_TRUE((type.sqlType >= 1 && type.sqlType <= 10) || type.sqlType == 12 ||
                type.sqlType == -6 || type.sqlType == -7);
  }
}

} // namespace
} // namespace kelserver
