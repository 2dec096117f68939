/*
 * Converts one result value into an application buffer of the requested ODBC C type and reports
 * the outcome as a return code plus an SQLSTATE. convertValue dispatches on the value's kind to
 * helpers for integers, reals, text, binary and date/time values. Those helpers narrow the value
 * to integer, floating, numeric, date/time or character targets. They finish in writeFixed for
 * fixed-size C structures or in writeUnits for character and binary data. A Piece, when given,
 * carries the offset and done flag from one SQLGetData call to the next for the same column:
 * character data is handed out in parts, while every other type is delivered once and then answers
 * SQL_NO_DATA.
 */
#include "value_convert.h"

#include "app_memory.h"
#include "text_forms.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

namespace kelodbc {

namespace {

// Shorthands for building results; state is an SQLSTATE string literal and stays null on plain
// success.
Converted ok() { return {SQL_SUCCESS, nullptr}; }
Converted info(const char *state) { return {SQL_SUCCESS_WITH_INFO, state}; }
Converted error(const char *state) { return {SQL_ERROR, state}; }

// The indicator may be null; then the length is simply not reported.
void setIndicator(const CTarget &t, SQLLEN length) {
  if (t.indicator != nullptr)
    storeApp<SQLLEN>(t.indicator, length);
}

// The indicator gets the byte size even when data is null, so a caller can learn the size without
// a buffer. result passes through unchanged, which lets callers carry a 01S07 decided earlier.
template <typename T> Converted writeFixed(const CTarget &t, const T &value, Converted result = ok()) {
  if (t.data != nullptr)
    storeApp<T>(t.data, value);
  setIndicator(t, static_cast<SQLLEN>(sizeof value));
  return result;
}

// Character or binary data, possibly in pieces. unit is 1 for bytes, 2
// for UTF-16; terminated adds a terminator of one unit.
Converted writeUnits(const CTarget &t, const char *units, size_t count, size_t unit,
                     bool terminated, Piece *piece) {
  size_t offset = piece != nullptr ? piece->offset : 0;
  if (piece != nullptr && piece->done)
    return {SQL_NO_DATA, nullptr};
  // remaining counts units, not bytes; with a piece it excludes what earlier calls already handed
  // out.
  size_t remaining = count - offset;
  // The indicator reports everything still left, not what fits, so the application learns how
  // large a buffer it needs.
  setIndicator(t, static_cast<SQLLEN>(remaining * unit));
  // room is in whole units, and a zero or negative bufferLength gives none; 11 bytes for UTF-16
  // gives 5 units.
  size_t room = t.bufferLength > 0 ? static_cast<size_t>(t.bufferLength) / unit : 0;
  // One unit is reserved for the terminator. Example: 25 characters into 10 bytes gives room 9;
  // the first call copies 9 and reports 25, the second copies 9 and reports 16, and the third
  // copies the last 7 and marks the piece done.
  if (terminated && room > 0)
    --room;
  size_t copied = remaining < room ? remaining : room;
  if (t.data != nullptr) {
    std::memcpy(t.data, units + offset * unit, copied * unit);
    // The terminator is written only if at least one whole unit of buffer exists, so a 1-byte
    // buffer for UTF-16 gets none.
    if (terminated && t.bufferLength >= static_cast<SQLLEN>(unit))
      std::memset(static_cast<char *>(t.data) + copied * unit, 0, unit);
  }
  if (copied < remaining) {
    // A call without room moves nothing on, as the reference has it.
    if (piece != nullptr)
      piece->offset += copied;
    // 01004 means truncated; the offset has moved past what was copied, so the next call continues
    // there.
    return info("01004");
  }
  // Everything fit, so the next call for this piece returns SQL_NO_DATA.
  if (piece != nullptr)
    piece->done = true;
  return ok();
}

Converted writeText(const CTarget &t, const std::string &text, Charset charset, Piece *piece) {
  // UTF-16 is rebuilt from the text on every call, so a piece's offset counts UTF-16 units for
  // this type.
  if (t.cType == SQL_C_WCHAR) {
    std::u16string wide = toUtf16(text, charset);
    return writeUnits(t, reinterpret_cast<const char *>(wide.data()), wide.size(), 2, true, piece);
  }
  // Binary targets get the raw bytes without a terminator; any other type gets the raw bytes
  // followed by a zero byte.
  if (t.cType == SQL_C_BINARY)
    return writeUnits(t, text.data(), text.size(), 1, false, piece);
  return writeUnits(t, text.data(), text.size(), 1, true, piece);
}

// A number as text into a character buffer: a buffer too small for the
// whole part is 22003, one too small only for fraction digits 01004.
Converted writeNumberText(const CTarget &t, const std::string &text, Charset charset, Piece *piece) {
  size_t unit = t.cType == SQL_C_WCHAR ? 2 : 1;
  size_t room = t.bufferLength > 0 ? static_cast<size_t>(t.bufferLength) / unit : 0;
  // The check runs only on the first piece with a buffer present, and only when the text and its
  // terminator do not fit. Example: "123.45" into 5 bytes keeps its whole part and is truncated to
  // "123." with 01004.
  if (t.data != nullptr && (piece == nullptr || piece->offset == 0) && text.size() >= room) {
    size_t point = text.find_first_of(".eE");
    size_t wholeLength = point == std::string::npos ? text.size() : point;
    // Exponent notation cannot be cut without changing the value, so any e or E is out of range;
    // so is a whole part that leaves no room for the terminator. Example: "12345.6" into 5 bytes
    // has whole length 5, giving 22003.
    if (text.find_first_of("eE") != std::string::npos || wholeLength >= room)
      return error("22003");
  }
  return writeText(t, text, charset, piece);
}

std::string integerText(int64_t n) { return std::to_string(n); }

// The lower bound is compared in int64 and the upper bound in uint64, so unsigned maxima compare
// without overflow. A negative n skips the upper test and is caught by the minimum of 0 for
// unsigned T. Example: 300 fails for unsigned char at 300 <= 255.
template <typename T> bool inRange(int64_t n) {
  return n >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
         (n < 0 || static_cast<uint64_t>(n) <= static_cast<uint64_t>(std::numeric_limits<T>::max()));
}

template <typename T> Converted writeInteger(const CTarget &t, int64_t n, Converted result) {
  if (!inRange<T>(n))
    return error("22003");
  return writeFixed(t, static_cast<T>(n), result);
}

// SBIGINT needs no range test because n is already int64; UBIGINT refuses only negatives; BIT
// accepts exactly 0 or 1. Any non-integer type gives 07006.
Converted writeIntegerOfType(const CTarget &t, int64_t n, Converted result) {
  switch (t.cType) {
  case SQL_C_STINYINT:
  case SQL_C_TINYINT:
    return writeInteger<signed char>(t, n, result);
  case SQL_C_UTINYINT:
    return writeInteger<unsigned char>(t, n, result);
  case SQL_C_SSHORT:
  case SQL_C_SHORT:
    return writeInteger<SQLSMALLINT>(t, n, result);
  case SQL_C_USHORT:
    return writeInteger<SQLUSMALLINT>(t, n, result);
  case SQL_C_SLONG:
  case SQL_C_LONG:
    return writeInteger<SQLINTEGER>(t, n, result);
  case SQL_C_ULONG:
    return writeInteger<SQLUINTEGER>(t, n, result);
  case SQL_C_SBIGINT:
    return writeFixed(t, static_cast<SQLBIGINT>(n), result);
  case SQL_C_UBIGINT:
    if (n < 0)
      return error("22003");
    return writeFixed(t, static_cast<SQLUBIGINT>(n), result);
  case SQL_C_BIT:
    if (n != 0 && n != 1)
      return error("22003");
    return writeFixed(t, static_cast<unsigned char>(n), result);
  default:
    return error("07006");
  }
}

// The same list of types that writeIntegerOfType accepts, BIT included.
bool isIntegerType(SQLSMALLINT c) {
  switch (c) {
  case SQL_C_STINYINT: case SQL_C_TINYINT: case SQL_C_UTINYINT: case SQL_C_SSHORT:
  case SQL_C_SHORT: case SQL_C_USHORT: case SQL_C_SLONG: case SQL_C_LONG: case SQL_C_ULONG:
  case SQL_C_SBIGINT: case SQL_C_UBIGINT: case SQL_C_BIT:
    return true;
  default:
    return false;
  }
}

// SQL_NUMERIC_STRUCT from a decimal at the target's scale.
Converted writeNumeric(const CTarget &t, const Decimal &d) {
  int scale = t.scale;
  std::string digits = d.whole;
  Converted result = ok();
  // With a non-negative scale, digits becomes the unscaled integer: fraction digits are cut to the
  // scale, with 01S07 whenever there were more of them, or padded with zeros. Example: 12.345 at
  // scale 2 gives "1234" and 01S07.
  if (scale >= 0) {
    std::string fraction = d.fraction;
    if (fraction.size() > static_cast<size_t>(scale)) {
      result = info("01S07");
      fraction.resize(static_cast<size_t>(scale));
    }
    fraction.append(static_cast<size_t>(scale) - fraction.size(), '0');
    digits += fraction;
  } else {
    // A negative scale drops -scale trailing whole digits and every fraction digit. 01S07 is
    // raised when any fraction is present or a dropped whole digit is non-zero. Example: 12300 at
    // scale -2 gives "123" with plain success.
    size_t drop = static_cast<size_t>(-scale);
    if (!d.fraction.empty())
      result = info("01S07");
    if (digits.size() > drop) {
      if (digits.find_first_not_of('0', digits.size() - drop) != std::string::npos)
        result = info("01S07");
      digits.resize(digits.size() - drop);
    } else {
      if (digits.find_first_not_of('0') != std::string::npos)
        result = info("01S07");
      digits.clear();
    }
  }
  SQL_NUMERIC_STRUCT n;
  std::memset(&n, 0, sizeof n);
  // Builds the little-endian val bytes by multiplying the whole array by 10 and adding each digit,
  // carrying upward. A carry left past the last byte means the number does not fit. Example: "300"
  // ends as val[0]=0x2C, val[1]=0x01.
  for (char c : digits) {
    unsigned carry = static_cast<unsigned>(c - '0');
    for (unsigned char &byte : n.val) {
      unsigned v = byte * 10u + carry;
      byte = static_cast<unsigned char>(v & 0xFF);
      carry = v >> 8;
    }
    if (carry != 0)
      return error("22003");
  }
  // Precision counts the digits from the first non-zero one, and an all-zero or empty string
  // counts as 1. More than 38 digits is out of range even when the bytes held the value.
  size_t significant = digits.find_first_not_of('0');
  size_t precision = significant == std::string::npos ? 1 : digits.size() - significant;
  if (precision > 38)
    return error("22003");
  n.precision = static_cast<SQLCHAR>(precision);
  n.scale = static_cast<SQLSCHAR>(scale);
  // In this struct, 1 means positive and 0 means negative.
  n.sign = d.negative ? 0 : 1;
  return writeFixed(t, n, result);
}

Converted fromDecimal(const Value &value, const CTarget &t, const Decimal &d, Charset charset,
                      Piece *piece) {
  (void)value;
  (void)charset;
  (void)piece;
  // Integer targets drop any fraction digits, so the result carries 01S07; the range checks below
  // can still turn it into an error.
  Converted fractional = hasFraction(d) ? info("01S07") : ok();
  if (isIntegerType(t.cType)) {
    // UBIGINT uses the unsigned conversion because int64 cannot hold its upper half.
    if (t.cType == SQL_C_UBIGINT) {
      uint64_t u = 0;
      if (!decimalToUint64(d, u))
        return error("22003");
      return writeFixed(t, static_cast<SQLUBIGINT>(u), fractional);
    }
    int64_t n = 0;
    if (!decimalToInt64(d, n))
      return error("22003");
    // BIT refuses any negative decimal here, before only its integer part is checked against 0 and
    // 1.
    if (t.cType == SQL_C_BIT && d.negative)
      return error("22003");
    return writeIntegerOfType(t, n, fractional);
  }
  // writeNumeric decides its own 01S07 at the target's scale, so the fraction flag is not passed
  // on.
  if (t.cType == SQL_C_NUMERIC)
    return writeNumeric(t, d);
  return error("07006");
}

// single selects formatFloat rather than formatDouble for text, for values that came as single
// precision.
Converted fromDouble(const CTarget &t, double real, bool single, Charset charset, Piece *piece) {
  switch (t.cType) {
  case SQL_C_DOUBLE:
    return writeFixed(t, real);
  case SQL_C_FLOAT: {
    // Only magnitudes beyond float's largest finite value are refused; smaller values are narrowed
    // by the cast.
    if (std::fabs(real) > static_cast<double>(std::numeric_limits<float>::max()))
      return error("22003");
    return writeFixed(t, static_cast<float>(real));
  }
  case SQL_C_CHAR:
  case SQL_C_WCHAR:
    // Character targets get writeNumberText's range and truncation rules; binary targets below get
    // plain bytes with no 22003 test.
    return writeNumberText(t, single ? formatFloat(static_cast<float>(real)) : formatDouble(real),
                           charset, piece);
  case SQL_C_BINARY:
    return writeText(t, single ? formatFloat(static_cast<float>(real)) : formatDouble(real),
                     charset, piece);
  default:
    break;
  }
  if (isIntegerType(t.cType) || t.cType == SQL_C_NUMERIC) {
    if (t.cType == SQL_C_NUMERIC) {
      // NUMERIC goes through the double's text so writeNumeric sees decimal digits; text that
      // parseDecimal refuses gives 22003.
      Decimal d;
      if (!parseDecimal(formatDouble(real), d))
        return error("22003");
      return writeNumeric(t, d);
    }
    // A coarse bound taken before truncation; it also rejects NaN, since both comparisons are then
    // false. The exact limits follow for each type.
    if (!(real > -9.3e18 && real < 1.85e19))
      return error("22003");
    double whole = std::trunc(real);
    // Example: 3.7 gives whole 3 with 01S07, while 3.0 gives 3 with plain success.
    Converted fractional = whole != real ? info("01S07") : ok();
    if (t.cType == SQL_C_UBIGINT) {
      if (whole < 0)
        return error("22003");
      return writeFixed(t, static_cast<SQLUBIGINT>(whole), fractional);
    }
    // This is 2^63 as a double; a value at or above it would overflow int64 in the cast below.
    if (whole >= 9.2233720368547758e18)
      return error("22003");
    // The test uses real rather than whole, so -0.5 is refused although it truncates to 0, while
    // 1.5 passes as 1 with 01S07.
    if (t.cType == SQL_C_BIT && (real < 0 || real >= 2))
      return error("22003");
    return writeIntegerOfType(t, static_cast<int64_t>(whole), fractional);
  }
  return error("07006");
}

SQL_TIMESTAMP_STRUCT timestampOf(const DateParts &d, const TimeParts &tm) {
  SQL_TIMESTAMP_STRUCT ts;
  ts.year = static_cast<SQLSMALLINT>(d.year);
  ts.month = static_cast<SQLUSMALLINT>(d.month);
  ts.day = static_cast<SQLUSMALLINT>(d.day);
  ts.hour = static_cast<SQLUSMALLINT>(tm.hour);
  ts.minute = static_cast<SQLUSMALLINT>(tm.minute);
  ts.second = static_cast<SQLUSMALLINT>(tm.second);
  ts.fraction = tm.fraction;
  return ts;
}

// The local calendar date, used as the date of a time-only value asked for as a timestamp;
// localtime_s and localtime_r are the reentrant forms on each platform.
DateParts today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return DateParts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Date, time or both to a date/time C type or text.
Converted fromDateTime(const CTarget &t, bool hasDate, const DateParts &d, bool hasTime,
                       const TimeParts &tm, Charset charset, Piece *piece) {
  switch (t.cType) {
  case SQL_C_TYPE_DATE:
  case SQL_C_DATE: {
    if (!hasDate)
      return error("07006");
    SQL_DATE_STRUCT ds{static_cast<SQLSMALLINT>(d.year), static_cast<SQLUSMALLINT>(d.month),
                       static_cast<SQLUSMALLINT>(d.day)};
    // Turning a timestamp into a date drops the time, and 01S07 is raised only when that time is
    // not midnight.
    bool lost = hasTime && (tm.hour || tm.minute || tm.second || tm.fraction);
    return writeFixed(t, ds, lost ? info("01S07") : ok());
  }
  case SQL_C_TYPE_TIME:
  case SQL_C_TIME: {
    if (!hasTime)
      return error("07006");
    SQL_TIME_STRUCT ts{static_cast<SQLUSMALLINT>(tm.hour), static_cast<SQLUSMALLINT>(tm.minute),
                       static_cast<SQLUSMALLINT>(tm.second)};
    // The time struct has no fraction field, so a non-zero fraction is reported as 01S07.
    return writeFixed(t, ts, tm.fraction ? info("01S07") : ok());
  }
  case SQL_C_TYPE_TIMESTAMP:
  case SQL_C_TIMESTAMP:
    // This never fails: a missing date becomes today's date, and a missing time keeps the
    // TimeParts that were passed in.
    return writeFixed(t, timestampOf(hasDate ? d : today(), tm));
  case SQL_C_CHAR:
  case SQL_C_WCHAR:
  case SQL_C_BINARY: {
    // The text form follows which parts exist: date only, time only, or both.
    std::string text = !hasTime ? formatDate(d) : !hasDate ? formatTime(tm) : formatTimestamp(d, tm);
    return writeText(t, text, charset, piece);
  }
  default:
    return error("07006");
  }
}

Converted fromText(const Value &value, const CTarget &t, Charset charset, Piece *piece) {
  const std::string &text = value.bytes;
  switch (t.cType) {
  case SQL_C_CHAR:
  case SQL_C_WCHAR:
  case SQL_C_BINARY:
    return writeText(t, text, charset, piece);
  case SQL_C_FLOAT:
  case SQL_C_DOUBLE: {
    double real = 0;
    // Text that parseDouble refuses but parseDecimal accepts counts as out of range (22003);
    // anything else is not a number (22018).
    if (!parseDouble(text, real)) {
      Decimal d;
      return parseDecimal(text, d) ? error("22003") : error("22018");
    }
    return fromDouble(t, real, false, charset, piece);
  }
  case SQL_C_TYPE_DATE:
  case SQL_C_DATE:
  case SQL_C_TYPE_TIME:
  case SQL_C_TIME:
  case SQL_C_TYPE_TIMESTAMP:
  case SQL_C_TIMESTAMP: {
    DateParts d;
    TimeParts tm;
    bool hasTime = false;
    // A date or timestamp is tried first. A bare time is accepted only for time and timestamp
    // targets, so "12:30:00" into a date target gives 22018.
    if (parseDateTime(text, d, tm, hasTime))
      return fromDateTime(t, true, d, hasTime, tm, charset, piece);
    if ((t.cType == SQL_C_TYPE_TIME || t.cType == SQL_C_TIME || t.cType == SQL_C_TYPE_TIMESTAMP ||
         t.cType == SQL_C_TIMESTAMP) && parseTime(text, tm))
      return fromDateTime(t, false, d, true, tm, charset, piece);
    return error("22018");
  }
  // Integers, BIT, NUMERIC and any other type parse as a decimal; fromDecimal answers 07006 for
  // types it does not handle.
  default: {
    Decimal d;
    if (!parseDecimal(text, d))
      return error("22018");
    return fromDecimal(value, t, d, charset, piece);
  }
  }
}

} // namespace

bool variableCType(SQLSMALLINT cType) {
  return cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY;
}

// Fixed C types report their own size; character, binary and unknown types use bufferLength.
SQLLEN cTypeSize(SQLSMALLINT cType, SQLLEN bufferLength) {
  switch (cType) {
  case SQL_C_BIT: case SQL_C_STINYINT: case SQL_C_TINYINT: case SQL_C_UTINYINT: return 1;
  case SQL_C_SSHORT: case SQL_C_SHORT: case SQL_C_USHORT: return 2;
  case SQL_C_SLONG: case SQL_C_LONG: case SQL_C_ULONG: case SQL_C_FLOAT: return 4;
  case SQL_C_SBIGINT: case SQL_C_UBIGINT: case SQL_C_DOUBLE: return 8;
  case SQL_C_NUMERIC: return static_cast<SQLLEN>(sizeof(SQL_NUMERIC_STRUCT));
  case SQL_C_TYPE_DATE: case SQL_C_DATE: return static_cast<SQLLEN>(sizeof(SQL_DATE_STRUCT));
  case SQL_C_TYPE_TIME: case SQL_C_TIME: return static_cast<SQLLEN>(sizeof(SQL_TIME_STRUCT));
  case SQL_C_TYPE_TIMESTAMP: case SQL_C_TIMESTAMP:
    return static_cast<SQLLEN>(sizeof(SQL_TIMESTAMP_STRUCT));
  default: return bufferLength;
  }
}

bool knownCType(SQLSMALLINT c) {
  switch (c) {
  case SQL_C_CHAR: case SQL_C_WCHAR: case SQL_C_BINARY: case SQL_C_FLOAT: case SQL_C_DOUBLE:
  case SQL_C_NUMERIC: case SQL_C_TYPE_DATE: case SQL_C_DATE: case SQL_C_TYPE_TIME:
  case SQL_C_TIME: case SQL_C_TYPE_TIMESTAMP: case SQL_C_TIMESTAMP:
    return true;
  default:
    return isIntegerType(c);
  }
}

Converted convertValue(const Value &value, const CTarget &t, Charset charset, Piece *piece) {
  // NULL is handled before any type check, so it converts to every C type. With a piece, it is
  // reported once and then answers SQL_NO_DATA.
  if (value.kind == Value::Kind::Null) {
    if (piece != nullptr) {
      if (piece->done)
        return {SQL_NO_DATA, nullptr};
      piece->done = true;
    }
    // 22002 means there is no indicator to receive SQL_NULL_DATA; with a piece, the value is
    // already marked done.
    if (t.indicator == nullptr)
      return error("22002");
    storeApp<SQLLEN>(t.indicator, SQL_NULL_DATA);
    return ok();
  }
  // writeUnits tracks piece progress for these types itself; for the others, done is set at the
  // end after the single delivery.
  bool pieces = t.cType == SQL_C_CHAR || t.cType == SQL_C_WCHAR || t.cType == SQL_C_BINARY;
  if (piece != nullptr && !pieces) {
    if (piece->done)
      return {SQL_NO_DATA, nullptr};
  }
  Converted result;
  switch (value.kind) {
  case Value::Kind::Integer:
    // Integer text into character buffers gets number truncation rules; into binary it is plain
    // digit bytes.
    if (t.cType == SQL_C_CHAR || t.cType == SQL_C_WCHAR)
      result = writeNumberText(t, integerText(value.integer), charset, piece);
    else if (t.cType == SQL_C_BINARY)
      result = writeText(t, integerText(value.integer), charset, piece);
    else if (t.cType == SQL_C_FLOAT || t.cType == SQL_C_DOUBLE)
      result = fromDouble(t, static_cast<double>(value.integer), false, charset, piece);
    else if (t.cType == SQL_C_NUMERIC) {
      // Goes through the decimal text so that scale handling is writeNumeric's.
      Decimal d;
      parseDecimal(integerText(value.integer), d);
      result = writeNumeric(t, d);
    } else
      result = writeIntegerOfType(t, value.integer, ok());
    break;
  case Value::Kind::Real:
    result = fromDouble(t, value.real, value.single, charset, piece);
    break;
  case Value::Kind::Text:
    result = fromText(value, t, charset, piece);
    break;
  case Value::Kind::Binary:
    // Binary values keep their raw bytes only for BINARY targets; character targets get them as
    // hexadecimal text via toHex.
    if (t.cType == SQL_C_BINARY)
      result = writeUnits(t, value.bytes.data(), value.bytes.size(), 1, false, piece);
    else if (t.cType == SQL_C_CHAR || t.cType == SQL_C_WCHAR)
      result = writeText(t, toHex(value.bytes), charset, piece);
    else
      result = error("07006");
    break;
  case Value::Kind::Date:
    result = fromDateTime(t, true, value.date, false, value.time, charset, piece);
    break;
  case Value::Kind::Time:
    result = fromDateTime(t, false, value.date, true, value.time, charset, piece);
    break;
  case Value::Kind::Timestamp:
    result = fromDateTime(t, true, value.date, true, value.time, charset, piece);
    break;
  case Value::Kind::Null:
    break;
  }
  // An error leaves the piece open, so a later call with another buffer or type can still read the
  // value.
  if (piece != nullptr && !pieces && result.rc != SQL_ERROR)
    piece->done = true;
  return result;
}

} // namespace kelodbc
