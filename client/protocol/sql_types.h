// sql_types.h - the SQL type codes that column descriptions and values
// carry, and what a value of each type occupies in a value reply.
//
// The codes are the public header's KELDBC_SQL_* constants, which
// sql_types.cpp checks at compile time.
#ifndef KEL_PROTOCOL_SQL_TYPES_H
#define KEL_PROTOCOL_SQL_TYPES_H

#include <cstddef>
#include <cstdint>

namespace keldbc::sqltype {

constexpr std::int8_t kNone = 0, kChar = 1, kNumeric = 2, kDecimal = 3, kInteger = 4,
                      kSmallInt = 5, kFloat = 6, kReal = 7, kDouble = 8, kDate = 9,
                      kTime = 10, kTimestamp = 11, kVarChar = 12, kTinyInt = -6, kBit = -7;

// Whether a value reply may carry type: 0 to 10, VARCHAR or TINYINT.
constexpr bool isValueType(std::int32_t type) {
  return (type >= kNone && type <= kTime) || type == kVarChar || type == kTinyInt;
}

// Whether a column description may carry type: a value type or BIT.
constexpr bool isColumnType(std::int32_t type) { return isValueType(type) || type == kBit; }

// Bytes a value of type takes in a value reply; 0 for the text types, which
// end at their terminator, and for type 0, which carries none.
constexpr std::size_t valueWidth(std::int32_t type) {
  switch (type) {
  case kInteger:
  case kReal: return 4;
  case kSmallInt: return 2;
  case kFloat:
  case kDouble: return 8;
  case kDate:
  case kTime: return 6; // three 16-bit fields
  case kTinyInt: return 1;
  default: return 0;
  }
}

} // namespace keldbc::sqltype

#endif
