/*
 * Tests convertValue, which writes a server Value into an application buffer described by a
 * CTarget (C type, buffer, length, indicator, scale) and returns an SQLRETURN and an SQLSTATE.
 * With no Piece it converts once. With a Piece, repeated calls carry on where the last one stopped
 * and end with SQL_NO_DATA, as SQLGetData does. A table covers each conversion and truncation
 * rule, then separate tests cover piecewise reads, zero-length buffers, numeric scale, Latin-1
 * text and misaligned buffers.
 */
#include "value_convert.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelodbc;

namespace {

// For a u"..." literal the array includes its terminating zero unit, so bytesOf(u"ab") is 6 bytes.
template <typename T> std::string bytesOf(const T &value) {
  return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

// The count includes the NUL, so a comparison also checks that the terminator was written.
std::string text(const char *s) { return std::string(s, std::strlen(s) + 1); }

// bufferLength 0 is used where the C type has a fixed size. The indicator is checked only when rc
// is not SQL_ERROR, and an empty written skips the buffer check.
struct ConvertCase {
  const char *name;
  Value value;
  SQLSMALLINT cType;
  SQLLEN bufferLength;
  SQLRETURN rc;
  const char *state;   // null for none
  SQLLEN indicator;
  std::string written; // the buffer's leading bytes; empty: not checked
};

// A 4-byte char buffer keeps "hel" plus NUL while the indicator still reports all 5 bytes (01004).
// A 6-byte wide buffer keeps two units plus terminator; "abc" needs 6 bytes. Lost fraction digits
// give 01S07 for numbers and 01004 for text, but a lost whole digit gives 22003: "12345.5" in 4
// bytes fails. Binary read as char doubles in length (2 bytes give "00FF"). Binary keeps no
// terminator, so "abcd" is written and 6 reported.
const ConvertCase kCases[] = {
    {"text fits", textValue("hello"), SQL_C_CHAR, 16, SQL_SUCCESS, nullptr, 5, text("hello")},
    {"text cut", textValue("hello"), SQL_C_CHAR, 4, SQL_SUCCESS_WITH_INFO, "01004", 5, text("hel")},
    {"text in wide", textValue("h\xC3\xA9"), SQL_C_WCHAR, 16, SQL_SUCCESS, nullptr, 4,
     bytesOf(u"h\u00e9")},
    {"wide cut", textValue("abc"), SQL_C_WCHAR, 6, SQL_SUCCESS_WITH_INFO, "01004", 6, bytesOf(u"ab")},
    {"integer text", textValue("-42"), SQL_C_SLONG, 0, SQL_SUCCESS, nullptr, 4, bytesOf(SQLINTEGER{-42})},
    {"fraction dropped", textValue("12.7"), SQL_C_SLONG, 0, SQL_SUCCESS_WITH_INFO, "01S07", 4,
     bytesOf(SQLINTEGER{12})},
    {"not a number", textValue("abc"), SQL_C_SLONG, 0, SQL_ERROR, "22018", 0, ""},
    {"tinyint range", integerValue(200), SQL_C_STINYINT, 0, SQL_ERROR, "22003", 0, ""},
    {"utinyint fits", integerValue(200), SQL_C_UTINYINT, 0, SQL_SUCCESS, nullptr, 1,
     bytesOf(static_cast<unsigned char>(200))},
    {"negative unsigned", integerValue(-1), SQL_C_ULONG, 0, SQL_ERROR, "22003", 0, ""},
    {"ubigint max", textValue("18446744073709551615"), SQL_C_UBIGINT, 0, SQL_SUCCESS, nullptr, 8,
     bytesOf(SQLUBIGINT{18446744073709551615ull})},
    {"bigint past max", textValue("9223372036854775808"), SQL_C_SBIGINT, 0, SQL_ERROR, "22003", 0, ""},
    {"smallint range", integerValue(70000), SQL_C_SSHORT, 0, SQL_ERROR, "22003", 0, ""},
    {"bit one", integerValue(1), SQL_C_BIT, 0, SQL_SUCCESS, nullptr, 1, bytesOf(static_cast<unsigned char>(1))},
    {"bit two", integerValue(2), SQL_C_BIT, 0, SQL_ERROR, "22003", 0, ""},
    {"bit half", textValue("0.5"), SQL_C_BIT, 0, SQL_SUCCESS_WITH_INFO, "01S07", 1,
     bytesOf(static_cast<unsigned char>(0))},
    {"double to char", realValue(2.25), SQL_C_CHAR, 16, SQL_SUCCESS, nullptr, 4, text("2.25")},
    {"double fraction cut", realValue(2.25), SQL_C_CHAR, 3, SQL_SUCCESS_WITH_INFO, "01004", 4, text("2.")},
    {"double whole cut", realValue(12345.5), SQL_C_CHAR, 4, SQL_ERROR, "22003", 0, ""},
    {"integer to short char", integerValue(12345), SQL_C_CHAR, 3, SQL_ERROR, "22003", 0, ""},
    {"real keeps its digits", realValue(0.1f, true), SQL_C_CHAR, 16, SQL_SUCCESS, nullptr, 3, text("0.1")},
    {"double to float range", realValue(1e300), SQL_C_FLOAT, 0, SQL_ERROR, "22003", 0, ""},
    {"double to long", realValue(-3.75), SQL_C_SLONG, 0, SQL_SUCCESS_WITH_INFO, "01S07", 4,
     bytesOf(SQLINTEGER{-3})},
    {"text to double", textValue("1e3"), SQL_C_DOUBLE, 0, SQL_SUCCESS, nullptr, 8, bytesOf(1000.0)},
    {"date text", textValue("2024-02-29"), SQL_C_TYPE_DATE, 0, SQL_SUCCESS, nullptr, 6,
     bytesOf(SQL_DATE_STRUCT{2024, 2, 29})},
    {"no such date", textValue("2023-02-29"), SQL_C_TYPE_DATE, 0, SQL_ERROR, "22018", 0, ""},
    {"timestamp to date", textValue("2024-02-29 13:45:07"), SQL_C_TYPE_DATE, 0, SQL_SUCCESS_WITH_INFO,
     "01S07", 6, bytesOf(SQL_DATE_STRUCT{2024, 2, 29})},
    {"timestamp text", textValue("2024-02-29 13:45:07.25"), SQL_C_TYPE_TIMESTAMP, 0, SQL_SUCCESS, nullptr,
     16, bytesOf(SQL_TIMESTAMP_STRUCT{2024, 2, 29, 13, 45, 7, 250000000})},
    {"date value to char", dateValue({1999, 12, 31}), SQL_C_CHAR, 11, SQL_SUCCESS, nullptr, 10,
     text("1999-12-31")},
    {"time value to date", timeValue({1, 2, 3, 0}), SQL_C_TYPE_DATE, 0, SQL_ERROR, "07006", 0, ""},
    {"time value", timeValue({23, 59, 58, 0}), SQL_C_TYPE_TIME, 0, SQL_SUCCESS, nullptr, 6,
     bytesOf(SQL_TIME_STRUCT{23, 59, 58})},
    {"binary as hex", binaryValue(std::string("\x00\xFF", 2)), SQL_C_CHAR, 8, SQL_SUCCESS, nullptr, 4,
     text("00FF")},
    {"binary cut", binaryValue("abcdef"), SQL_C_BINARY, 4, SQL_SUCCESS_WITH_INFO, "01004", 6, "abcd"},
    {"integer to date", integerValue(5), SQL_C_TYPE_DATE, 0, SQL_ERROR, "07006", 0, ""},
    {"null", nullValue(), SQL_C_SLONG, 0, SQL_SUCCESS, nullptr, SQL_NULL_DATA, ""},
};

TEST(ValueConvert, ConvertsAsTheReferenceRulesSay) {
  for (const ConvertCase &c : kCases) {
    char buffer[64];
    // The 0x5A fill tells written bytes from untouched ones; only the leading written.size() bytes
    // are compared.
    std::memset(buffer, 0x5A, sizeof buffer);
    SQLLEN indicator = 0;
    CTarget target;
    target.cType = c.cType;
    target.data = buffer;
    target.bufferLength = c.bufferLength;
    target.indicator = &indicator;
    Converted result = convertValue(c.value, target, Charset::Utf8, nullptr);
    EXPECT_EQ(result.rc, c.rc) << c.name;
    // Null states count as "", so a case that expects none fails if any state comes back.
    EXPECT_STREQ(result.state ? result.state : "", c.state ? c.state : "") << c.name;
    if (c.rc != SQL_ERROR) {
      EXPECT_EQ(indicator, c.indicator) << c.name;
    }
    if (!c.written.empty()) {
      EXPECT_EQ(std::string(buffer, c.written.size()), c.written) << c.name;
    }
  }
}

// A NULL value with the indicator left at CTarget's default must fail with 22002.
TEST(ValueConvert, NullWithoutIndicatorIs22002) {
  CTarget target;
  target.cType = SQL_C_CHAR;
  char buffer[8];
  target.data = buffer;
  target.bufferLength = sizeof buffer;
  Converted result = convertValue(nullValue(), target, Charset::Utf8, nullptr);
  EXPECT_EQ(result.rc, SQL_ERROR);
  EXPECT_STREQ(result.state, "22002");
}

// Each call fills 3 characters plus NUL, and the indicator reports what remained before that call:
// 8, then 5, then 2. The last piece fits, so it returns SQL_SUCCESS, and the next call finds
// nothing left.
TEST(ValueConvert, GetDataHandsTextOutInPiecesThenNoData) {
  Value v = textValue("abcdefgh");
  Piece piece;
  char buffer[4];
  SQLLEN indicator = 0;
  CTarget target;
  target.cType = SQL_C_CHAR;
  target.data = buffer;
  target.bufferLength = sizeof buffer;
  target.indicator = &indicator;
  const struct {
    SQLRETURN rc;
    SQLLEN indicator;
    const char *text;
  } steps[] = {{SQL_SUCCESS_WITH_INFO, 8, "abc"}, {SQL_SUCCESS_WITH_INFO, 5, "def"}, {SQL_SUCCESS, 2, "gh"}};
  for (const auto &step : steps) {
    Converted result = convertValue(v, target, Charset::Utf8, &piece);
    EXPECT_EQ(result.rc, step.rc);
    EXPECT_EQ(indicator, step.indicator);
    EXPECT_STREQ(buffer, step.text);
  }
  EXPECT_EQ(convertValue(v, target, Charset::Utf8, &piece).rc, SQL_NO_DATA);
}

// A fixed-size value is delivered whole on the first call, so a second call with the same Piece
// has no data left.
TEST(ValueConvert, GetDataOfAFixedTypeOnceThenNoData) {
  Piece piece;
  SQLINTEGER out = 0;
  SQLLEN indicator = 0;
  CTarget target;
  target.cType = SQL_C_SLONG;
  target.data = &out;
  target.indicator = &indicator;
  EXPECT_EQ(convertValue(integerValue(7), target, Charset::Utf8, &piece).rc, SQL_SUCCESS);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(convertValue(integerValue(7), target, Charset::Utf8, &piece).rc, SQL_NO_DATA);
}

// With bufferLength 0 nothing is written and only the length 3 is reported. The same Piece then
// still yields the whole "abc", so a call that only reports the length consumes nothing.
TEST(ValueConvert, ZeroLengthBufferReportsTheLengthOnly) {
  Piece piece;
  char buffer[1] = {'x'};
  SQLLEN indicator = 0;
  CTarget target;
  target.cType = SQL_C_CHAR;
  target.data = buffer;
  target.bufferLength = 0;
  target.indicator = &indicator;
  Converted result = convertValue(textValue("abc"), target, Charset::Utf8, &piece);
  EXPECT_EQ(result.rc, SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(indicator, 3);
  EXPECT_EQ(buffer[0], 'x');
  target.bufferLength = 8;
  char whole[8];
  target.data = whole;
  EXPECT_EQ(convertValue(textValue("abc"), target, Charset::Utf8, &piece).rc, SQL_SUCCESS);
  EXPECT_STREQ(whole, "abc");
}

// At scale 2, -123.456 keeps 12345, which shows truncation rather than rounding; the dropped digit
// gives SQL_SUCCESS_WITH_INFO. Sign 0 marks a negative value, and the magnitude sits little-endian
// (0x39, 0x30).
TEST(ValueConvert, NumericStructAtTheColumnScale) {
  SQL_NUMERIC_STRUCT n;
  SQLLEN indicator = 0;
  CTarget target;
  target.cType = SQL_C_NUMERIC;
  target.data = &n;
  target.indicator = &indicator;
  target.scale = 2;
  ASSERT_EQ(convertValue(textValue("-123.456"), target, Charset::Utf8, nullptr).rc, SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(n.sign, 0);
  EXPECT_EQ(n.scale, 2);
  EXPECT_EQ(n.val[0] + 256 * n.val[1], 12345);
}

TEST(ValueConvert, Latin1TextInWide) {
  char16_t buffer[4] = {0};
  SQLLEN indicator = 0;
  CTarget target;
  target.cType = SQL_C_WCHAR;
  target.data = buffer;
  target.bufferLength = sizeof buffer;
  target.indicator = &indicator;
  // Under Latin-1 the byte 0xE9 is a whole character; it widens to U+00E9, one unit of 2 bytes.
  ASSERT_EQ(convertValue(textValue("\xE9"), target, Charset::Latin1, nullptr).rc, SQL_SUCCESS);
  EXPECT_EQ(buffer[0], u'\u00e9');
  EXPECT_EQ(indicator, 2);
}

// Packed row-wise layouts put values and indicators at any address; the
// sanitizer build turns a typed access there into a failure.
TEST(ValueConvert, ValuesAndIndicatorsAtOddAddresses) {
  struct Case {
    Value value;
    SQLSMALLINT cType;
    std::string written;
    SQLLEN indicator;
  };
  const Case cases[] = {
      {integerValue(-7), SQL_C_SLONG, bytesOf(SQLINTEGER{-7}), 4},
      {integerValue(1234567890123), SQL_C_SBIGINT, bytesOf(SQLBIGINT{1234567890123}), 8},
      {realValue(2.5), SQL_C_DOUBLE, bytesOf(2.5), 8},
      {nullValue(), SQL_C_SLONG, "", SQL_NULL_DATA},
  };
  for (const Case &c : cases) {
    // Values go at row + 1 and indicators at row + 19, both misaligned for 4- and 8-byte types;
    // results are read back through memcpy so the test itself makes no misaligned access.
    alignas(16) char row[40] = {0};
    CTarget target;
    target.cType = c.cType;
    target.data = row + 1;
    target.indicator = row + 19;
    ASSERT_EQ(convertValue(c.value, target, Charset::Utf8, nullptr).rc, SQL_SUCCESS);
    EXPECT_EQ(std::string(row + 1, c.written.size()), c.written);
    SQLLEN indicator = 0;
    std::memcpy(&indicator, row + 19, sizeof indicator);
    EXPECT_EQ(indicator, c.indicator);
  }
}

} // namespace
