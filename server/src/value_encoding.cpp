// value_encoding.cpp - cells and column types to wire values.
#include "value_encoding.h"

#include "messages.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace kelserver {

namespace {

// Cuts the text to kMaxValueText bytes, marking truncated, then stores it with a NUL after it;
// size counts that NUL, so "abc" gives size 4. The bytes array holds kMaxValueText + 1, so even a
// cut text and its terminator always fit.
void putText(EncodedValue *out, std::int8_t sqlType, std::string_view text) {
  if (text.size() > kMaxValueText) {
    text = text.substr(0, kMaxValueText);
    out->truncated = true;
  }
  out->sqlType = sqlType;
  std::memcpy(out->bytes, text.data(), text.size());
  out->bytes[text.size()] = 0;
  out->size = text.size() + 1;
}

// The unsigned cast keeps the two's-complement bits, so -1 goes out as four 0xFF bytes in
// big-endian order.
void putInteger32(EncodedValue *out, std::int32_t value) {
  out->sqlType = sqltype::kInteger;
  keldbc::storeBE32(out->bytes, static_cast<std::uint32_t>(value));
  out->size = 4;
}

void putSmallInt(EncodedValue *out, std::int16_t value) {
  out->sqlType = sqltype::kSmallInt;
  keldbc::storeBE16(out->bytes, static_cast<std::uint16_t>(value));
  out->size = 2;
}

void putTinyInt(EncodedValue *out, std::int8_t value) {
  out->sqlType = sqltype::kTinyInt;
  out->bytes[0] = static_cast<std::uint8_t>(value);
  out->size = 1;
}

// The double's bit pattern is copied out with memcpy rather than cast, then written as its high 32
// bits followed by its low 32 bits, which gives all eight bytes in big-endian order.
void putDouble(EncodedValue *out, std::int8_t sqlType, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  out->sqlType = sqlType;
  keldbc::storeBE32(out->bytes, static_cast<std::uint32_t>(bits >> 32));
  keldbc::storeBE32(out->bytes + 4, static_cast<std::uint32_t>(bits));
  out->size = 8;
}

void putReal(EncodedValue *out, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  out->sqlType = sqltype::kReal;
  keldbc::storeBE32(out->bytes, bits);
  out->size = 4;
}

// Three big-endian 16-bit fields, filled by encodeText as year, month, day for DATE and hour,
// minute, second for TIME.
void putFields(EncodedValue *out, std::int8_t sqlType, int a, int b, int c) {
  out->sqlType = sqlType;
  keldbc::storeBE16(out->bytes, static_cast<std::uint16_t>(a));
  keldbc::storeBE16(out->bytes + 2, static_cast<std::uint16_t>(b));
  keldbc::storeBE16(out->bytes + 4, static_cast<std::uint16_t>(c));
  out->size = 6;
}

// An integer in the narrowest of INTEGER and NUMERIC text that holds it.
void putAnyInteger(EncodedValue *out, std::int64_t value) {
  // A value inside the int32 range goes out as a 4-byte INTEGER. Only larger magnitudes become
  // decimal text: 3000000000 is sent as NUMERIC "3000000000".
  if (value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    putInteger32(out, static_cast<std::int32_t>(value));
    return;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  putText(out, sqltype::kNumeric, text);
}

// Reads n decimal digits at text[at]; -1 when they are not all digits.
int digits(std::string_view text, std::size_t at, std::size_t n) {
  // Checking the bounds first keeps the loop from reading past the text; callers read -1 as a
  // failed field.
  if (at + n > text.size())
    return -1;
  int number = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return -1;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// "YYYY-MM-DD", alone or before a time part.
bool parseDate(std::string_view text, int *year, int *month, int *day) {
  *year = digits(text, 0, 4);
  *month = digits(text, 5, 2);
  *day = digits(text, 8, 2);
  // The range checks come before the character checks. A text shorter than 10 gives day -1, and
  // the || stops before text[4] or text[7] is read.
  if (*year < 0 || *month < 1 || *month > 12 || *day < 1 || *day > 31 || text[4] != '-' ||
      text[7] != '-')
    return false;
  // The date may stand alone, or be followed by a space or 'T' and a time part, which is ignored
  // here.
  return text.size() == 10 || text[10] == ' ' || text[10] == 'T';
}

// "HH:MM", "HH:MM:SS" or "HH:MM:SS.fff", alone or after a date part.
bool parseTime(std::string_view text, int *hour, int *minute, int *second) {
  // Drops a leading "YYYY-MM-DD " or "YYYY-MM-DDT", so a full timestamp yields its time.
  if (text.size() > 11 && (text[10] == ' ' || text[10] == 'T'))
    text = text.substr(11);
  *hour = digits(text, 0, 2);
  *minute = digits(text, 3, 2);
  *second = 0;
  // A text shorter than 5 gives minute -1, so text[2] is read only when it exists.
  if (*hour < 0 || *hour > 23 || *minute < 0 || *minute > 59 || text[2] != ':')
    return false;
  if (text.size() == 5)
    return true;
  *second = digits(text, 6, 2);
  if (text[5] != ':' || *second < 0 || *second > 59)
    return false;
  // Fractional seconds are accepted but not kept: "12:30:45.250" gives 12, 30, 45.
  return text.size() == 8 || text[8] == '.';
}

// Writes two hex characters per byte and stops before a byte would pass kMaxValueText, so a byte
// is never split. truncated is set here for bytes left over, because putText never has to cut this
// text.
void putHex(EncodedValue *out, const unsigned char *bytes, std::size_t count) {
  static const char kHex[] = "0123456789ABCDEF";
  char text[kMaxValueText + 1];
  std::size_t n = 0;
  std::size_t i = 0;
  for (; i < count && n + 2 <= kMaxValueText; ++i) {
    text[n++] = kHex[bytes[i] >> 4];
    text[n++] = kHex[bytes[i] & 15];
  }
  out->truncated = i < count;
  putText(out, sqltype::kVarChar, std::string_view(text, n));
}

// The type code that a column's present values usually carry, used for NULLs.
std::int8_t valueTypeOf(const ColumnType &type) {
  // Boolean columns send their values as TINYINT in encodeInteger and encodeFloat, so a NULL in
  // them carries that code too.
  switch (type.kind) {
  case TypeKind::Boolean: return sqltype::kTinyInt;
  default: return type.sqlType;
  }
}

void encodeInteger(const ColumnType &type, std::int64_t v, EncodedValue *out) {
  switch (type.kind) {
  case TypeKind::Boolean: return putTinyInt(out, v != 0 ? 1 : 0);
  case TypeKind::TinyInt:
    // Out-of-range values break to putAnyInteger rather than wrap: 300 in a TINYINT column goes
    // out as INTEGER 300.
    if (v >= -128 && v <= 127)
      return putTinyInt(out, static_cast<std::int8_t>(v));
    break;
  case TypeKind::SmallInt:
    if (v >= -32768 && v <= 32767)
      return putSmallInt(out, static_cast<std::int16_t>(v));
    break;
  case TypeKind::Real: return putReal(out, static_cast<float>(v));
  case TypeKind::Float:
  case TypeKind::Double: return putDouble(out, type.sqlType, static_cast<double>(v));
  case TypeKind::Numeric:
  case TypeKind::Decimal:
    if (type.scale > 0) {
      // The integer with its column's decimals: 0 is 0.00 at scale 2.
      char text[32 + 128];
      // %0*d prints a zero padded to scale digits after the point: 5 at scale 2 becomes "5.00".
      std::snprintf(text, sizeof text, "%lld.%0*d", static_cast<long long>(v), type.scale, 0);
      return putText(out, type.sqlType, text);
    }
    // At scale 0, a NUMERIC or DECIMAL value is plain integer text, the same as the BigInt and
    // text cases.
    [[fallthrough]];
  case TypeKind::BigInt:
  case TypeKind::Char:
  case TypeKind::VarChar:
  case TypeKind::Timestamp: {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    return putText(out, type.sqlType, text);
  }
  // Every other kind, INTEGER and DATE among them, takes the narrowest of INTEGER and NUMERIC text
  // that holds the value.
  default:
    break;
  }
  putAnyInteger(out, v);
}

void encodeFloat(const ColumnType &type, double v, EncodedValue *out) {
  switch (type.kind) {
  case TypeKind::Boolean: return putTinyInt(out, v != 0.0 ? 1 : 0);
  case TypeKind::Real: return putReal(out, static_cast<float>(v));
  case TypeKind::Float: return putDouble(out, sqltype::kFloat, v);
  case TypeKind::Numeric:
  case TypeKind::Decimal:
  case TypeKind::BigInt: {
    char text[64];
    // Fixed decimals are used only below 1e30, which keeps the text well inside the 64-byte
    // buffer. Larger values, and a scale of 0, use 15 significant digits instead: 2.5 at scale 2
    // is "2.50".
    if (type.scale > 0 && std::fabs(v) < 1e30)
      std::snprintf(text, sizeof text, "%.*f", type.scale, v);
    else
      std::snprintf(text, sizeof text, "%.15g", v);
    return putText(out, type.sqlType, text);
  }
  case TypeKind::Char:
  case TypeKind::VarChar:
  case TypeKind::Timestamp: {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return putText(out, type.sqlType, text);
  }
  default:
    // Every remaining kind, integer and date columns included, gets an 8-byte DOUBLE, with the
    // DOUBLE code rather than the column's.
    return putDouble(out, sqltype::kDouble, v);
  }
}

void encodeText(const ColumnType &type, std::string_view text, EncodedValue *out) {
  int a = 0, b = 0, c = 0;
  switch (type.kind) {
  case TypeKind::Char:
  case TypeKind::VarChar:
  case TypeKind::Timestamp: return putText(out, type.sqlType, text);
  case TypeKind::Date:
    if (parseDate(text, &a, &b, &c))
      return putFields(out, sqltype::kDate, a, b, c);
    break;
  case TypeKind::Time:
    if (parseTime(text, &a, &b, &c))
      return putFields(out, sqltype::kTime, a, b, c);
    break;
  default:
    break;
  }
  // Reached by a DATE or TIME text that does not parse, and by any kind without a text case. All
  // of them go out unchanged as VARCHAR.
  putText(out, sqltype::kVarChar, text);
}

void encodeNumber(const ColumnType &type, std::string_view text, EncodedValue *out) {
  switch (type.kind) {
  case TypeKind::Numeric:
  case TypeKind::Decimal:
  case TypeKind::BigInt:
  case TypeKind::Char:
  case TypeKind::VarChar:
  // The number's text is passed on unchanged, so its exact digits survive.
  case TypeKind::Timestamp: return putText(out, type.sqlType, text);
  default: return putText(out, sqltype::kNumeric, text);
  }
}

} // namespace

EncodedValue encodeValue(const ColumnType &type, const Cell &cell) {
  // present starts true and is cleared only for a NULL. A NULL keeps size 0 and sends only its
  // type code.
  EncodedValue out;
  out.present = true;
  switch (cell.kind) {
  case CellKind::Null:
    out.present = false;
    out.sqlType = valueTypeOf(type);
    break;
  case CellKind::Integer:
    encodeInteger(type, cell.integer, &out);
    break;
  case CellKind::Real:
    encodeFloat(type, cell.real, &out);
    break;
  case CellKind::Blob:
    putHex(&out, reinterpret_cast<const unsigned char *>(cell.bytes.data()), cell.bytes.size());
    break;
  case CellKind::Number:
    encodeNumber(type, cell.bytes, &out);
    break;
  case CellKind::Unfit:
    // An Unfit cell ignores its column type: it is sent as VARCHAR text.
    putText(&out, sqltype::kVarChar, cell.bytes);
    break;
  case CellKind::Text:
    encodeText(type, cell.bytes, &out);
    break;
  }
  return out;
}

} // namespace kelserver
