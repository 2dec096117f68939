/*
 * Renders a bound parameter's C value as the text that is sent for it, and picks the C type that
 * SQL_C_DEFAULT means for an SQL type. renderParameter switches on the resolved C type. It reads
 * the value through loadApp and hands numbers, dates and times to the text_forms formatters.
 * Invalid values return an SQLSTATE string instead of text, and the caller owns the diagnostics.
 * SQL_NUMERIC_STRUCT values are converted here by long division, so their precision is not limited
 * by any built-in integer type.
 */
#include "param_text.h"

#include "app_memory.h"
#include "text_forms.h"

#include <cmath>
#include <cstring>

namespace kelodbc {

namespace {

// The magnitude is copied so the division can consume it while n stays unchanged.
std::string numericText(const SQL_NUMERIC_STRUCT &n) {
  unsigned char val[SQL_MAX_NUMERIC_LEN];
  std::memcpy(val, n.val, sizeof val);
  std::string digits;
  // Repeated division of the 128-bit little-endian magnitude by 10.
  for (;;) {
    bool zero = true;
    for (unsigned char b : val)
      if (b != 0)
        zero = false;
    if (zero)
      break;
    unsigned remainder = 0;
    // Bytes are divided from the most significant one, index 15, down, because the magnitude is
    // little-endian. Each pass yields the next lower decimal digit.
    for (int i = SQL_MAX_NUMERIC_LEN - 1; i >= 0; --i) {
      unsigned v = remainder * 256 + val[i];
      val[i] = static_cast<unsigned char>(v / 10);
      remainder = v % 10;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + remainder));
  }
  if (digits.empty())
    digits = "0";
  // Example: magnitude 5 with scale 3 pads to "0005" and becomes "0.005". Magnitude 12 with scale
  // -2 becomes "1200".
  int scale = n.scale;
  if (scale > 0) {
    if (digits.size() <= static_cast<size_t>(scale))
      digits.insert(0, static_cast<size_t>(scale) - digits.size() + 1, '0');
    digits.insert(digits.size() - static_cast<size_t>(scale), ".");
  } else if (scale < 0 && digits != "0") {
    digits.append(static_cast<size_t>(-scale), '0');
  }
  // sign 0 means negative. A zero value is never given a minus sign, so the result is "0" and not
  // "-0".
  if (n.sign == 0 && digits.find_first_not_of("0.") != std::string::npos)
    digits.insert(0, "-");
  return digits;
}

DateParts dateOf(const SQL_DATE_STRUCT &d) { return DateParts{d.year, d.month, d.day}; }
// SQL_TIME_STRUCT has no fraction, so the fraction part is 0.
TimeParts timeOf(const SQL_TIME_STRUCT &t) { return TimeParts{t.hour, t.minute, t.second, 0}; }

} // namespace

// NUMERIC and DECIMAL map to character data, and any SQL type not listed falls back to SQL_C_CHAR.
SQLSMALLINT defaultCType(SQLSMALLINT sqlType) {
  switch (sqlType) {
  case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR: case SQL_NUMERIC: case SQL_DECIMAL:
    return SQL_C_CHAR;
  case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR:
    return SQL_C_WCHAR;
  case SQL_BIT:
    return SQL_C_BIT;
  case SQL_TINYINT:
    return SQL_C_STINYINT;
  case SQL_SMALLINT:
    return SQL_C_SSHORT;
  case SQL_INTEGER:
    return SQL_C_SLONG;
  case SQL_BIGINT:
    return SQL_C_SBIGINT;
  case SQL_REAL:
    return SQL_C_FLOAT;
  case SQL_FLOAT: case SQL_DOUBLE:
    return SQL_C_DOUBLE;
  case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
    return SQL_C_BINARY;
  case SQL_TYPE_DATE: case SQL_DATE:
    return SQL_C_TYPE_DATE;
  case SQL_TYPE_TIME: case SQL_TIME:
    return SQL_C_TYPE_TIME;
  case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP:
    return SQL_C_TYPE_TIMESTAMP;
  default:
    return SQL_C_CHAR;
  }
}

const char *renderParameter(const ParamData &p, Charset charset, std::string &out) {
  const void *d = p.data;
  switch (p.cType) {
  case SQL_C_CHAR:
    // length is already resolved to bytes, so embedded zero bytes pass through unchanged.
    out.assign(static_cast<const char *>(d), static_cast<size_t>(p.length));
    return nullptr;
  case SQL_C_WCHAR: {
    // The byte length is halved into UTF-16 units, and an odd final byte is dropped. memcpy fills
    // the string without reading the application's buffer as char16_t directly.
    std::u16string wide(static_cast<size_t>(p.length) / 2, u'\0');
    std::memcpy(&wide[0], d, wide.size() * 2);
    return fromUtf16(wide, charset, out) ? nullptr : "22018";
  }
  case SQL_C_BINARY:
    out = toHex(std::string_view(static_cast<const char *>(d), static_cast<size_t>(p.length)));
    return nullptr;
  case SQL_C_BIT:
    out = loadApp<unsigned char>(d) != 0 ? "1" : "0";
    return nullptr;
  case SQL_C_STINYINT:
  // Plain SQL_C_TINYINT is read as signed, the same as SQL_C_STINYINT.
  case SQL_C_TINYINT:
    out = std::to_string(loadApp<signed char>(d));
    return nullptr;
  case SQL_C_UTINYINT:
    out = std::to_string(loadApp<unsigned char>(d));
    return nullptr;
  case SQL_C_SSHORT:
  case SQL_C_SHORT:
    out = std::to_string(loadApp<SQLSMALLINT>(d));
    return nullptr;
  case SQL_C_USHORT:
    out = std::to_string(loadApp<SQLUSMALLINT>(d));
    return nullptr;
  case SQL_C_SLONG:
  case SQL_C_LONG:
    out = std::to_string(loadApp<SQLINTEGER>(d));
    return nullptr;
  case SQL_C_ULONG:
    out = std::to_string(loadApp<SQLUINTEGER>(d));
    return nullptr;
  case SQL_C_SBIGINT:
    out = std::to_string(loadApp<SQLBIGINT>(d));
    return nullptr;
  case SQL_C_UBIGINT:
    out = std::to_string(loadApp<SQLUBIGINT>(d));
    return nullptr;
  case SQL_C_FLOAT: {
    float f = loadApp<float>(d);
    // Infinity and NaN have no decimal form, so they fail with 22003.
    if (!std::isfinite(f))
      return "22003";
    out = formatFloat(f);
    return nullptr;
  }
  case SQL_C_DOUBLE: {
    double f = loadApp<double>(d);
    if (!std::isfinite(f))
      return "22003";
    out = formatDouble(f);
    return nullptr;
  }
  case SQL_C_NUMERIC:
    out = numericText(loadApp<SQL_NUMERIC_STRUCT>(d));
    return nullptr;
  case SQL_C_TYPE_DATE:
  case SQL_C_DATE: {
    DateParts date = dateOf(loadApp<SQL_DATE_STRUCT>(d));
    if (!validDate(date))
      return "22008";
    out = formatDate(date);
    return nullptr;
  }
  case SQL_C_TYPE_TIME:
  case SQL_C_TIME: {
    TimeParts time = timeOf(loadApp<SQL_TIME_STRUCT>(d));
    if (!validTime(time))
      return "22008";
    out = formatTime(time);
    return nullptr;
  }
  case SQL_C_TYPE_TIMESTAMP:
  case SQL_C_TIMESTAMP: {
    auto ts = loadApp<SQL_TIMESTAMP_STRUCT>(d);
    DateParts date{ts.year, ts.month, ts.day};
    // A timestamp keeps its fraction and is checked as a date and a time together, so an invalid
    // part in either gives 22008.
    TimeParts time{ts.hour, ts.minute, ts.second, ts.fraction};
    if (!validDate(date) || !validTime(time))
      return "22008";
    out = formatTimestamp(date, time);
    return nullptr;
  }
  // Any other C type, including intervals and GUIDs, is refused with HY003.
  default:
    return "HY003";
  }
}

} // namespace kelodbc
