/*
 * Checks renderParameter, which turns a bound parameter (C type, data pointer, octet length) into
 * the text sent to the server or returns an SQLSTATE when it refuses, and defaultCType, which
 * picks a C type for an SQL type. Each input is a Storage copy of a C value, and one table of
 * cases runs through a single loop.
 */
#include "param_text.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelodbc;

namespace {

// Sixty-four bytes aligned to 16 hold every struct in the table at its natural alignment; length
// is the octet count handed over as the parameter length.
struct Storage {
  alignas(16) unsigned char bytes[64];
  SQLLEN length;
};

// Copies the value's raw bytes and sets length to its size, so an SQLINTEGER gives length 4; the
// value must fit in 64 bytes.
template <typename T> Storage of(const T &value) {
  Storage s{};
  std::memcpy(s.bytes, &value, sizeof value);
  s.length = static_cast<SQLLEN>(sizeof value);
  return s;
}

// Copies exactly the given octets with no terminator, so ofText("abcdef", 2) has length 2 and must
// render as "ab". For char16_t text the count is in bytes: two UTF-16 units are 4.
Storage ofText(const void *data, size_t bytes) {
  Storage s{};
  std::memcpy(s.bytes, data, bytes);
  s.length = static_cast<SQLLEN>(bytes);
  return s;
}

// Builds the struct as ODBC lays it out: magnitude little-endian in val, sign 1 for positive and 0
// for negative. numeric(12345, 2, 1) stores 0x39, 0x30 and reads as 123.45.
SQL_NUMERIC_STRUCT numeric(unsigned value, SQLSCHAR scale, SQLCHAR sign) {
  SQL_NUMERIC_STRUCT n;
  std::memset(&n, 0, sizeof n);
  n.precision = 10;
  n.scale = scale;
  n.sign = sign;
  for (int i = 0; i < 4; ++i)
    n.val[i] = static_cast<SQLCHAR>((value >> (8 * i)) & 0xFF);
  return n;
}

struct RenderCase {
  const char *name;
  SQLSMALLINT cType;
  Storage input;
  // When text is null the case expects a refusal, and state holds the SQLSTATE it must return.
  const char *text;  // expected text, or null when refused
  const char *state; // expected refusal
};

// Wide pair is one surrogate pair (4 bytes) that must become one 4-byte UTF-8 character. Binary
// renders as uppercase hex, and 1e308 * 10 overflows to infinity, giving 22003. A negative scale
// multiplies, so 12 at scale -2 is 1200. February 29 of 2023 and month 13 give 22008. A fraction
// of 500000000 nanoseconds prints as ".5" with the trailing zeros dropped.
const RenderCase kCases[] = {
    {"char", SQL_C_CHAR, ofText("abc", 3), "abc", nullptr},
    {"char with a length", SQL_C_CHAR, ofText("abcdef", 2), "ab", nullptr},
    {"wide", SQL_C_WCHAR, ofText(u"\u00e9\u2713", 4), "\xC3\xA9\xE2\x9C\x93", nullptr},
    {"wide pair", SQL_C_WCHAR, ofText(u"\U0001F600", 4), "\xF0\x9F\x98\x80", nullptr},
    {"binary", SQL_C_BINARY, ofText("\x01\xAB", 2), "01AB", nullptr},
    {"bit", SQL_C_BIT, of(static_cast<unsigned char>(1)), "1", nullptr},
    {"tinyint", SQL_C_STINYINT, of(static_cast<signed char>(-7)), "-7", nullptr},
    {"utinyint", SQL_C_UTINYINT, of(static_cast<unsigned char>(250)), "250", nullptr},
    {"short", SQL_C_SSHORT, of(SQLSMALLINT{-32768}), "-32768", nullptr},
    {"ushort", SQL_C_USHORT, of(SQLUSMALLINT{65535}), "65535", nullptr},
    {"long", SQL_C_SLONG, of(SQLINTEGER{-5}), "-5", nullptr},
    {"ulong", SQL_C_ULONG, of(SQLUINTEGER{4294967295u}), "4294967295", nullptr},
    {"bigint", SQL_C_SBIGINT, of(SQLBIGINT{-9223372036854775807LL - 1}), "-9223372036854775808", nullptr},
    {"ubigint", SQL_C_UBIGINT, of(SQLUBIGINT{18446744073709551615ull}), "18446744073709551615", nullptr},
    {"double", SQL_C_DOUBLE, of(0.1), "0.1", nullptr},
    {"float", SQL_C_FLOAT, of(1.5f), "1.5", nullptr},
    {"infinite", SQL_C_DOUBLE, of(1e308 * 10), nullptr, "22003"},
    {"numeric", SQL_C_NUMERIC, of(numeric(12345, 2, 1)), "123.45", nullptr},
    {"negative numeric", SQL_C_NUMERIC, of(numeric(5, 3, 0)), "-0.005", nullptr},
    {"numeric scaled up", SQL_C_NUMERIC, of(numeric(12, -2, 1)), "1200", nullptr},
    {"date", SQL_C_TYPE_DATE, of(SQL_DATE_STRUCT{2024, 2, 29}), "2024-02-29", nullptr},
    {"no such date", SQL_C_TYPE_DATE, of(SQL_DATE_STRUCT{2023, 2, 29}), nullptr, "22008"},
    {"time", SQL_C_TYPE_TIME, of(SQL_TIME_STRUCT{7, 8, 9}), "07:08:09", nullptr},
    {"timestamp", SQL_C_TYPE_TIMESTAMP, of(SQL_TIMESTAMP_STRUCT{2021, 3, 4, 5, 6, 7, 0}),
     "2021-03-04 05:06:07", nullptr},
    {"timestamp fraction", SQL_C_TYPE_TIMESTAMP, of(SQL_TIMESTAMP_STRUCT{2021, 3, 4, 5, 6, 7, 500000000}),
     "2021-03-04 05:06:07.5", nullptr},
    {"bad timestamp", SQL_C_TYPE_TIMESTAMP, of(SQL_TIMESTAMP_STRUCT{2021, 13, 4, 5, 6, 7, 0}), nullptr,
     "22008"},
    {"unknown type", 9999, of(0), nullptr, "HY003"},
};

TEST(ParamText, RendersEveryCType) {
  for (const RenderCase &c : kCases) {
    ParamData p;
    p.cType = c.cType;
    p.data = c.input.bytes;
    p.length = c.input.length;
    std::string out;
    const char *state = renderParameter(p, Charset::Utf8, out);
    // On success the state must be null and the text must match; on refusal only the state is
    // compared and out is ignored.
    if (c.text != nullptr) {
      EXPECT_EQ(state, nullptr) << c.name << ": " << state;
      EXPECT_EQ(out, c.text) << c.name;
    } else {
      EXPECT_STREQ(state ? state : "", c.state) << c.name;
    }
  }
}

// Length 2 is a single UTF-16 unit. U+2713 has no Latin-1 code, giving 22018, while U+00E9 becomes
// the single byte 0xE9.
TEST(ParamText, WideTextLatin1CannotHoldIsRefused) {
  ParamData p;
  p.cType = SQL_C_WCHAR;
  p.data = u"\u2713";
  p.length = 2;
  std::string out;
  EXPECT_STREQ(renderParameter(p, Charset::Latin1, out), "22018");
  p.data = u"\u00e9";
  EXPECT_EQ(renderParameter(p, Charset::Latin1, out), nullptr);
  EXPECT_EQ(out, "\xE9");
}

TEST(ParamText, DefaultCTypeFollowsTheSqlType) {
  EXPECT_EQ(defaultCType(SQL_INTEGER), SQL_C_SLONG);
  EXPECT_EQ(defaultCType(SQL_WVARCHAR), SQL_C_WCHAR);
  EXPECT_EQ(defaultCType(SQL_TYPE_TIMESTAMP), SQL_C_TYPE_TIMESTAMP);
  // NUMERIC defaults to character text, not to SQL_NUMERIC_STRUCT.
  EXPECT_EQ(defaultCType(SQL_NUMERIC), SQL_C_CHAR);
}

} // namespace
