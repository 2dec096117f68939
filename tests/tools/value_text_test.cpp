// value_text_test.cpp - each type code's host form into text.
#include "value_text.h"

#include <cstring>
#include <gtest/gtest.h>
#include <keldbc.h>

namespace kelsql {
namespace {

// Holds the kValueBufferSize bytes valueText reads from. The 0xAB fill keeps a missing terminator
// or a short copy from being hidden by zero bytes.
struct Buffer {
  unsigned char bytes[kValueBufferSize];
  Buffer() { std::memset(bytes, 0xAB, sizeof bytes); } // not zero: texts bring their own end
  // Copies the value's bytes to the start of the buffer in host byte order. sizeof(T) must not
  // exceed kValueBufferSize.
  template <typename T> static Buffer of(T value) {
    Buffer buffer;
    std::memcpy(buffer.bytes, &value, sizeof value);
    return buffer;
  }
  // Three consecutive 16-bit fields, read as year-month-day for DATE and hour-minute-second for
  // TIME.
  static Buffer fields(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    const std::uint16_t three[3] = {a, b, c};
    Buffer buffer;
    std::memcpy(buffer.bytes, three, sizeof three);
    return buffer;
  }
  static Buffer text(const char *value) {
    Buffer buffer;
    // strlen + 1 also copies the terminating NUL.
    std::memcpy(buffer.bytes, value, std::strlen(value) + 1);
    return buffer;
  }
};

TEST(ValueText, EachTypeCode) {
  const struct {
    std::int32_t type;
    Buffer buffer;
    const char *text;
  } cases[] = {
      {KELDBC_SQL_VARCHAR, Buffer::text("hello, world"), "hello, world"},
      {KELDBC_SQL_CHAR, Buffer::text("ab "), "ab "},
      {KELDBC_SQL_NUMERIC, Buffer::text("9000000000"), "9000000000"},
      {KELDBC_SQL_DECIMAL, Buffer::text("-12.50"), "-12.50"},
      {KELDBC_SQL_VARCHAR, Buffer::text(""), ""},
      {KELDBC_SQL_INTEGER, Buffer::of<std::int32_t>(-2147483647 - 1), "-2147483648"},
      {KELDBC_SQL_SMALLINT, Buffer::of<std::int16_t>(-2), "-2"},
      {KELDBC_SQL_SMALLINT, Buffer::of<std::int16_t>(32767), "32767"},
      {KELDBC_SQL_TINYINT, Buffer::of<std::int8_t>(-128), "-128"},
      {KELDBC_SQL_TINYINT, Buffer::of<std::int8_t>(1), "1"},
      {KELDBC_SQL_REAL, Buffer::of<float>(3.14f), "3.14"},
      {KELDBC_SQL_REAL, Buffer::of<float>(0.1f), "0.1"},
      {KELDBC_SQL_DOUBLE, Buffer::of<double>(0.1), "0.1"},
      {KELDBC_SQL_DOUBLE, Buffer::of<double>(1e100), "1e+100"},
      {KELDBC_SQL_FLOAT, Buffer::of<double>(-2.5), "-2.5"},
      {KELDBC_SQL_DOUBLE, Buffer::of<double>(1.0 / 3), "0.3333333333333333"},
      {KELDBC_SQL_DATE, Buffer::fields(2024, 2, 29), "2024-02-29"},
      {KELDBC_SQL_DATE, Buffer::fields(33, 1, 5), "0033-01-05"},
      {KELDBC_SQL_TIME, Buffer::fields(7, 5, 0), "07:05:00"},
      {KELDBC_SQL_TIME, Buffer::fields(23, 59, 59), "23:59:59"},
      {0, Buffer(), ""},
      {KELDBC_SQL_TIMESTAMP, Buffer(), "?11"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(valueText(c.type, c.buffer.bytes), c.text) << "type " << c.type;
}

// A text that fills the whole buffer with no NUL yields exactly kValueBufferSize characters and
// reads no further.
TEST(ValueText, TextWithoutTerminatorStopsAtTheBufferEnd) {
  Buffer full;
  std::memset(full.bytes, 'x', sizeof full.bytes);
  EXPECT_EQ(valueText(KELDBC_SQL_VARCHAR, full.bytes), std::string(kValueBufferSize, 'x'));
}

TEST(ValueText, NumbersAreTheNumericTypes) {
  // BIT counts as numeric; CHAR, VARCHAR, DATE, TIME and code 0 do not.
  for (std::int32_t type : {KELDBC_SQL_NUMERIC, KELDBC_SQL_DECIMAL, KELDBC_SQL_INTEGER,
                            KELDBC_SQL_SMALLINT, KELDBC_SQL_FLOAT, KELDBC_SQL_REAL,
                            KELDBC_SQL_DOUBLE, KELDBC_SQL_TINYINT, KELDBC_SQL_BIT})
    EXPECT_TRUE(isNumericType(type)) << type;
  for (std::int32_t type :
       {KELDBC_SQL_CHAR, KELDBC_SQL_VARCHAR, KELDBC_SQL_DATE, KELDBC_SQL_TIME, 0})
    EXPECT_FALSE(isNumericType(type)) << type;
}

} // namespace
} // namespace kelsql
