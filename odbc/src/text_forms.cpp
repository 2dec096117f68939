/*
 * Reads and writes the locale-free text forms of numbers, dates, times and hex bytes that the
 * driver exchanges with the server and with applications. Numbers go through parseDecimal into a
 * Decimal of plain digit strings, from which the 64-bit conversions take the whole part. Doubles
 * go through from_chars and to_chars. Dates and times are read by small cursor-advancing readers
 * that the public parsers combine; each result is checked with validDate or validTime before it is
 * stored.
 */
#include "text_forms.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kelodbc {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only spaces and tabs count as blanks.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Reads exactly count digits at text[at]; advances at.
bool readDigits(std::string_view text, size_t &at, size_t count, int &out) {
  // On failure neither at nor out changes.
  if (at + count > text.size())
    return false;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[at + i];
    if (!isDigit(c))
      return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  out = value;
  return true;
}

bool readTime(std::string_view text, size_t &at, TimeParts &out) {
  TimeParts t;
  if (!readDigits(text, at, 2, t.hour) || at >= text.size() || text[at++] != ':' ||
      !readDigits(text, at, 2, t.minute))
    return false;
  // Seconds are optional, and a fraction can only follow seconds.
  if (at < text.size() && text[at] == ':') {
    ++at;
    if (!readDigits(text, at, 2, t.second))
      return false;
    if (at < text.size() && text[at] == '.') {
      ++at;
      uint32_t fraction = 0;
      int digits = 0;
      while (at < text.size() && isDigit(text[at])) {
        // Digits past the ninth are consumed but dropped. Padding then scales the fraction to
        // nanoseconds, so ".5" gives 500000000.
        if (digits < 9) {
          fraction = fraction * 10 + static_cast<uint32_t>(text[at] - '0');
          ++digits;
        }
        ++at;
      }
      if (digits == 0)
        return false;
      for (; digits < 9; ++digits)
        fraction *= 10;
      t.fraction = fraction;
    }
  }
  if (!validTime(t))
    return false;
  out = t;
  return true;
}

bool readDate(std::string_view text, size_t &at, DateParts &out) {
  DateParts d;
  // The year must have exactly four digits, and the month and day exactly two.
  if (!readDigits(text, at, 4, d.year) || at >= text.size() || text[at++] != '-' ||
      !readDigits(text, at, 2, d.month) || at >= text.size() || text[at++] != '-' ||
      !readDigits(text, at, 2, d.day))
    return false;
  if (!validDate(d))
    return false;
  out = d;
  return true;
}

} // namespace

bool parseDecimal(std::string_view text, Decimal &out) {
  text = trimBlanks(text);
  Decimal d;
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    d.negative = text[at++] == '-';
  std::string digits;
  size_t pointAt = std::string::npos;
  bool any = false;
  // Accepts forms such as ".5" and "5.", but not a second point. The point is recorded as the
  // count of digits before it.
  while (at < text.size() && (isDigit(text[at]) || (text[at] == '.' && pointAt == std::string::npos))) {
    if (text[at] == '.')
      pointAt = digits.size();
    else {
      digits += text[at];
      any = true;
    }
    ++at;
  }
  if (!any)
    return false;
  long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negativeExponent = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
      negativeExponent = text[at++] == '-';
    bool expDigits = false;
    while (at < text.size() && isDigit(text[at])) {
      // Accumulation stops growing at 100000, so a huge exponent cannot overflow; the range check
      // below then rejects it.
      if (exponent < 100000)
        exponent = exponent * 10 + (text[at] - '0');
      ++at;
      expDigits = true;
    }
    if (!expDigits)
      return false;
    if (negativeExponent)
      exponent = -exponent;
  }
  if (at != text.size())
    return false;
  // The point's position after the exponent. For "-12.30e1" the digits are "1230" and the point is
  // 2+1=3, so whole is "123" and fraction "0", which is trimmed to empty. For "5e-3" the point is
  // -2, so two zeros are put in front and the fraction becomes "005".
  long point = static_cast<long>(pointAt == std::string::npos ? digits.size() : pointAt) + exponent;
  if (point > 4000 || point < -4000)
    return false; // far beyond anything a buffer takes
  if (point < 0) {
    digits.insert(0, static_cast<size_t>(-point), '0');
    point = 0;
  }
  if (static_cast<size_t>(point) > digits.size())
    digits.append(static_cast<size_t>(point) - digits.size(), '0');
  d.whole = digits.substr(0, static_cast<size_t>(point));
  d.fraction = digits.substr(static_cast<size_t>(point));
  size_t firstNonZero = d.whole.find_first_not_of('0');
  d.whole = firstNonZero == std::string::npos ? std::string() : d.whole.substr(firstNonZero);
  while (!d.fraction.empty() && d.fraction.back() == '0')
    d.fraction.pop_back();
  // Keeps minus zero from staying negative.
  if (d.whole.empty() && d.fraction.empty())
    d.negative = false;
  out = d;
  return true;
}

bool hasFraction(const Decimal &d) { return !d.fraction.empty(); }

bool decimalToUint64(const Decimal &d, uint64_t &out) {
  // A negative number passes only when its whole part is zero, as with -0.5, which gives 0; any
  // fraction is simply dropped.
  if (d.negative && !d.whole.empty())
    return false;
  uint64_t value = 0;
  for (char c : d.whole) {
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Checked before multiplying, so the result never wraps past UINT64_MAX.
    if (value > (UINT64_MAX - digit) / 10)
      return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

bool decimalToInt64(const Decimal &d, int64_t &out) {
  Decimal magnitude = d;
  magnitude.negative = false;
  uint64_t value = 0;
  if (!decimalToUint64(magnitude, value))
    return false;
  if (d.negative) {
    if (value > static_cast<uint64_t>(INT64_MAX) + 1)
      return false;
    // The magnitude 2^63 fits only as INT64_MIN and cannot be negated in int64_t.
    out = value == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(value);
  } else {
    if (value > static_cast<uint64_t>(INT64_MAX))
      return false;
    out = static_cast<int64_t>(value);
  }
  return true;
}

bool parseDouble(std::string_view text, double &out) {
  text = trimBlanks(text);
  // from_chars takes a leading minus but not a plus.
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  if (text.empty())
    return false;
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters, out-of-range values and infinities are rejected.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
    return false;
  out = value;
  return true;
}

std::string formatDouble(double number) {
  char buffer[64];
  // Without a precision, to_chars writes the shortest form that reads back as the same value.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, result.ptr);
}

std::string formatFloat(float number) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, result.ptr);
}

bool validDate(const DateParts &d) {
  // February allows 29 here; the leap-year rule below removes it for other years, so 1900 fails
  // and 2000 passes.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1)
    return false;
  if (d.day > kDays[d.month - 1])
    return false;
  bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return !(d.month == 2 && d.day == 29 && !leap);
}

bool validTime(const TimeParts &t) {
  // No leap second: 59 is the highest second.
  return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
         t.second <= 59 && t.fraction <= 999999999u;
}

bool parseDate(std::string_view text, DateParts &out) {
  text = trimBlanks(text);
  size_t at = 0;
  return readDate(text, at, out) && at == text.size();
}

bool parseTime(std::string_view text, TimeParts &out) {
  text = trimBlanks(text);
  size_t at = 0;
  // A time alone is tried first. Otherwise "YYYY-MM-DD HH:MM" gives its time, while a date with no
  // time fails.
  if (readTime(text, at, out) && at == text.size())
    return true;
  // A date and time gives its time, as kelserver reads TIME values.
  DateParts date;
  bool hasTime = false;
  return parseDateTime(text, date, out, hasTime) && hasTime;
}

bool parseDateTime(std::string_view text, DateParts &date, TimeParts &time, bool &hasTime) {
  text = trimBlanks(text);
  size_t at = 0;
  DateParts d;
  if (!readDate(text, at, d))
    return false;
  TimeParts t;
  hasTime = false;
  if (at < text.size()) {
    // Date and time are separated by one space or a 'T'.
    if (text[at] != ' ' && text[at] != 'T')
      return false;
    ++at;
    if (!readTime(text, at, t) || at != text.size())
      return false;
    hasTime = true;
  }
  // A date alone leaves time at its defaults, midnight.
  date = d;
  time = t;
  return true;
}

std::string formatDate(const DateParts &d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

std::string formatTime(const TimeParts &t) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  std::string text = buffer;
  if (t.fraction != 0) {
    // Printed as nine digits, then trailing zeros are removed: 500000000 becomes ".5".
    std::snprintf(buffer, sizeof buffer, ".%09u", static_cast<unsigned>(t.fraction));
    std::string fraction = buffer;
    while (fraction.back() == '0')
      fraction.pop_back();
    text += fraction;
  }
  return text;
}

std::string formatTimestamp(const DateParts &date, const TimeParts &time) {
  return formatDate(date) + " " + formatTime(time);
}

std::string toHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    // The high nibble comes first, so byte 0x3C gives "3C".
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

bool fromHex(std::string_view hex, std::string &out) {
  if (hex.size() % 2 != 0)
    return false;
  // Accepts upper- and lower-case hex digits, although toHex writes only upper case.
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = nibble(hex[i]), low = nibble(hex[i + 1]);
    if (high < 0 || low < 0)
      return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  // out changes only on success.
  out = std::move(bytes);
  return true;
}

} // namespace kelodbc
