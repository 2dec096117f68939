// wire_values.h - values in their wire form, one row each, for the tests of
// both ends: the server must encode each row's SQL value into exactly its
// wire bytes, and the library must decode those bytes into its host form.
#ifndef KEL_TEST_WIRE_VALUES_H
#define KEL_TEST_WIRE_VALUES_H

#include "layouts.h"
#include "sql_types.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kel::wire {

struct WireValue {
  const char *declared;   // the column's declared type on the server
  const char *expression; // SQL that gives the value
  std::int8_t sqlType;
  std::vector<std::uint8_t> wire; // the value's bytes in a value reply
  std::vector<std::uint8_t> host; // what the library writes for the caller
};

// The host form of v, byte by byte.
template <typename T> std::vector<std::uint8_t> hostBytes(T v) {
  std::vector<std::uint8_t> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

// DATE and TIME: three 16-bit fields in host order.
inline std::vector<std::uint8_t> hostFields(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  std::vector<std::uint8_t> out;
  for (std::uint16_t field : {a, b, c}) {
    const std::vector<std::uint8_t> one = hostBytes(field);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

// A text as the caller's buffer holds it: the characters, then zeros up to
// the 256 bytes written.
inline std::vector<std::uint8_t> hostText(const std::string &text) {
  std::vector<std::uint8_t> b(keldbc::valueReply::kMaxText + 1, 0);
  std::copy(text.begin(), text.end(), b.begin());
  return b;
}

// A text with its terminator, as it travels.
inline std::vector<std::uint8_t> wireText(const std::string &text) {
  std::vector<std::uint8_t> b(text.begin(), text.end());
  b.push_back(0);
  return b;
}

inline const std::vector<WireValue> &wireValues() {
  using namespace keldbc::sqltype;
  static const std::vector<WireValue> values = {
      {"INTEGER", "-2", kInteger, {0xFF, 0xFF, 0xFF, 0xFE}, hostBytes<std::int32_t>(-2)},
      {"SMALLINT", "-2", kSmallInt, {0xFF, 0xFE}, hostBytes<std::int16_t>(-2)},
      {"TINYINT", "-6", kTinyInt, {0xFA}, {0xFA}},
      {"REAL", "1.5", kReal, {0x3F, 0xC0, 0, 0}, hostBytes(1.5f)},
      {"FLOAT", "-2", kFloat, {0xC0, 0, 0, 0, 0, 0, 0, 0}, hostBytes(-2.0)},
      {"DOUBLE", "1.0", kDouble, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, hostBytes(1.0)},
      {"DATE", "'2024-02-29'", kDate, {0x07, 0xE8, 0x00, 0x02, 0x00, 0x1D}, hostFields(2024, 2, 29)},
      {"TIME", "'13:45:07'", kTime, {0x00, 0x0D, 0x00, 0x2D, 0x00, 0x07}, hostFields(13, 45, 7)},
      {"CHAR(3)", "'abc'", kChar, wireText("abc"), hostText("abc")},
      {"NUMERIC", "42", kNumeric, wireText("42"), hostText("42")},
      {"DECIMAL(9,2)", "12.5", kDecimal, wireText("12.50"), hostText("12.50")},
      {"VARCHAR(10)", "'abc'", kVarChar, wireText("abc"), hostText("abc")},
  };
  return values;
}

} // namespace kel::wire

#endif
