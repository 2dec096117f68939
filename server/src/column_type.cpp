// column_type.cpp - declared types to ODBC types.
#include "column_type.h"

#include "plain_name.h"

#include <sqlite3.h>

#include <string>

namespace kelserver {

namespace {

// Characters of text values: what one value reply can carry.
constexpr int kMaxText = 255;

} // namespace

// Fields follow ColumnType's order: sqlType, name, precision, scale, length, radix. Example:
// Integer is 10 digits and 4 bytes in radix 10. BigInt is described as NUMERIC with 19 digits and
// 20 bytes, and Timestamp as VARCHAR of 23 characters.
ColumnType columnTypeOfKind(TypeKind kind) {
  using namespace sqltype;
  switch (kind) {
  case TypeKind::TinyInt: return {kind, kTinyInt, "TINYINT", 3, 0, 1, 10};
  case TypeKind::SmallInt: return {kind, kSmallInt, "SMALLINT", 5, 0, 2, 10};
  case TypeKind::Integer: return {kind, kInteger, "INTEGER", 10, 0, 4, 10};
  case TypeKind::BigInt: return {kind, kNumeric, "BIGINT", 19, 0, 20, 10};
  case TypeKind::Boolean: return {kind, kBit, "BIT", 1, 0, 1, 0};
  case TypeKind::Numeric: return {kind, kNumeric, "NUMERIC", 15, 0, 17, 10};
  case TypeKind::Decimal: return {kind, kDecimal, "DECIMAL", 15, 0, 17, 10};
  case TypeKind::Real: return {kind, kReal, "REAL", 7, 0, 4, 10};
  case TypeKind::Float: return {kind, kFloat, "FLOAT", 15, 0, 8, 10};
  case TypeKind::Double: return {kind, kDouble, "DOUBLE", 15, 0, 8, 10};
  case TypeKind::Date: return {kind, kDate, "DATE", 10, 0, 6, 0};
  case TypeKind::Time: return {kind, kTime, "TIME", 8, 0, 6, 0};
  case TypeKind::Timestamp: return {kind, kVarChar, "TIMESTAMP", 23, 0, 23, 0};
  case TypeKind::Char: return {kind, kChar, "CHAR", kMaxText, 0, kMaxText, 0};
  case TypeKind::VarChar: return {kind, kVarChar, "VARCHAR", kMaxText, 0, kMaxText, 0};
  case TypeKind::Blob: return {kind, kVarChar, "BLOB", kMaxText, 0, kMaxText, 0};
  case TypeKind::Untyped: break;
  }
  // Untyped and any value not listed in the switch fall through to the expression column's
  // VARCHAR.
  return {TypeKind::Untyped, kVarChar, "VARCHAR", kMaxText, 0, kMaxText, 0};
}

namespace {

// The name before any '(' without surrounding spaces, and up to two numbers
// inside the parentheses (-1 when absent).
void splitDeclaration(const std::string &declared, std::string *name, int *first, int *second) {
  // With no '(' the whole declaration is the name, and both numbers stay -1.
  const std::size_t open = declared.find('(');
  *name = declared.substr(0, open);
  while (!name->empty() && name->back() == ' ')
    name->pop_back();
  while (!name->empty() && name->front() == ' ')
    name->erase(0, 1);
  *first = *second = -1;
  if (open == std::string::npos)
    return;
  // Digits go into first until a comma switches the target to second; every other character,
  // spaces included, is skipped. Example: "DECIMAL( 10 , 2 )" gives 10 and 2.
  int *target = first;
  for (std::size_t i = open + 1; i < declared.size() && declared[i] != ')'; ++i) {
    const char c = declared[i];
    if (c >= '0' && c <= '9') {
      // Once a number passes 100000 it stops growing, so a long run of digits cannot overflow int.
      const int digit = c - '0';
      *target = *target < 0 ? digit : (*target > 100000 ? *target : *target * 10 + digit);
    } else if (c == ',') {
      target = second;
    }
  }
}

bool has(const std::string &text, const char *fragment) {
  return text.find(fragment) != std::string::npos;
}

// Tests run mostly as substrings of the whole upper-cased declaration, so their order decides
// overlaps. Example: "BIGINT" is caught before the INT test, "POINT" contains INT and becomes
// Integer, and "CHARACTER VARYING" becomes VarChar. DATE and TIME must be the exact name, and a
// name with no known fragment falls to Numeric.
TypeKind kindOf(const std::string &text, const std::string &name) {
  if (name.empty())
    return TypeKind::Untyped;
  if (has(text, "BOOL") || name == "BIT")
    return TypeKind::Boolean;
  if (has(text, "TINYINT"))
    return TypeKind::TinyInt;
  if (has(text, "SMALLINT"))
    return TypeKind::SmallInt;
  if (has(text, "BIGINT"))
    return TypeKind::BigInt;
  if (has(text, "INT"))
    return TypeKind::Integer;
  if (has(text, "TIMESTAMP") || has(text, "DATETIME"))
    return TypeKind::Timestamp;
  if (name == "DATE")
    return TypeKind::Date;
  if (name == "TIME")
    return TypeKind::Time;
  if (has(text, "CHAR"))
    return has(text, "VAR") ? TypeKind::VarChar : TypeKind::Char;
  if (has(text, "CLOB") || has(text, "TEXT"))
    return TypeKind::VarChar;
  if (has(text, "BLOB"))
    return TypeKind::Blob;
  if (has(text, "DOUB"))
    return TypeKind::Double;
  if (has(text, "FLOA"))
    return TypeKind::Float;
  if (has(text, "REAL"))
    return TypeKind::Real;
  // DEC counts only as a prefix of the name, so both DECIMAL and DEC(5,2) select Decimal.
  if (name.rfind("DEC", 0) == 0)
    return TypeKind::Decimal;
  return TypeKind::Numeric;
}

} // namespace

// Only character and numeric kinds take numbers from the declaration; every other kind keeps its
// defaults from columnTypeOfKind.
ColumnType columnTypeOf(std::string_view declared) {
  const std::string text = upperCase(declared);
  std::string name;
  int first = 0, second = 0;
  splitDeclaration(text, &name, &first, &second);
  ColumnType type = columnTypeOfKind(kindOf(text, name));
  switch (type.kind) {
  case TypeKind::Char:
  case TypeKind::VarChar:
    // A length that is absent, zero or at least kMaxText keeps 255. Example: VARCHAR(20) gives
    // precision and length 20.
    if (first > 0 && first < kMaxText)
      type.precision = type.length = first;
    break;
  case TypeKind::Numeric:
  case TypeKind::Decimal:
    if (first > 0) {
      // Example: NUMERIC(10) gives precision 10 and length 12.
      type.precision = first;
      type.length = first + 2;
    }
    // A scale that is absent or larger than the precision keeps 0. Example: DECIMAL(10,2) gives
    // scale 2.
    if (second >= 0 && second <= type.precision)
      type.scale = second;
    break;
  default:
    break;
  }
  return type;
}

// Describes an undeclared column: integers as INTEGER, floats as DOUBLE, blobs as BLOB, and text,
// NULL or anything else as the untyped VARCHAR.
ColumnType columnTypeOfStorage(int storageClass) {
  switch (storageClass) {
  case SQLITE_INTEGER: return columnTypeOfKind(TypeKind::Integer);
  case SQLITE_FLOAT: return columnTypeOfKind(TypeKind::Double);
  case SQLITE_BLOB: return columnTypeOfKind(TypeKind::Blob);
  default: return columnTypeOfKind(TypeKind::Untyped);
  }
}

} // namespace kelserver
