// value_encoding.h - one value of a backend in the form of a value reply.
//
// A value reply carries a type code and the value (valueReply in the
// protocol's layouts.h). The code may differ from the column's described
// type: a value that its column's type cannot carry goes out in the form of
// its own storage class, so nothing is lost or refused (see PROTOCOL.md).
//
// Backends hand values over as cells in SQLite's storage classes (null,
// integer, real, text, blob), and two more that a typed backend knows: an
// exact decimal number as text, and a text its column's wire type cannot
// carry (a date beyond the wire's range, say), which goes out as VARCHAR.
#ifndef KELSERVER_VALUE_ENCODING_H
#define KELSERVER_VALUE_ENCODING_H

#include "column_type.h"
#include "layouts.h"

#include <cstddef>
#include <cstdint>

#include <string_view>

namespace kelserver {

enum class CellKind { Null, Integer, Real, Text, Blob, Number, Unfit };

struct Cell {
  CellKind kind = CellKind::Null;
  std::int64_t integer = 0;
  double real = 0;
  std::string_view bytes; // Text, Blob, Number, Unfit; owned by the backend
};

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
// A Number goes out as NUMERIC or DECIMAL text in its column's code (or as
// NUMERIC text where the column is not a number), an Unfit as VARCHAR.
EncodedValue encodeValue(const ColumnType &type, const Cell &cell);

} // namespace kelserver

#endif
