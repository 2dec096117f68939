// value_encoding.h - one SQLite value in the form of a value reply.
//
// A value reply carries a type code and the value (valueReply in the
// protocol's layouts.h). The code may differ from the column's described
// type: a value that its column's type cannot carry goes out in the form of
// its own storage class, so nothing is lost or refused (see PROTOCOL.md).
#ifndef KELSERVER_VALUE_ENCODING_H
#define KELSERVER_VALUE_ENCODING_H

#include "column_type.h"
#include "layouts.h"

#include <cstddef>
#include <cstdint>

struct sqlite3_value;

namespace kelserver {

constexpr std::size_t kMaxValueText = keldbc::valueReply::kMaxText;

struct EncodedValue {
  std::int8_t sqlType = sqltype::kVarChar;
  bool present = false;         // false for NULL
  std::uint8_t bytes[kMaxValueText + 1] = {};
  std::size_t size = 0;         // bytes used, text terminator included
  bool truncated = false;       // a text or blob was cut to fit
};

// Encodes value for a column of type: big-endian numbers, 8-byte IEEE
// doubles, DATE and TIME as three 16-bit fields, texts cut to 255
// characters (truncated set then) and NUL-terminated; NUMERIC and DECIMAL
// values with their column's scale, stored as integers or reals. Booleans go out as TINYINT 0 or 1,
// timestamps as VARCHAR text, blobs as upper-case hexadecimal text. A NULL
// is not present and carries the type code that its column's values have.
EncodedValue encodeValue(const ColumnType &type, sqlite3_value *value);

} // namespace kelserver

#endif
