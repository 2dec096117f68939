// The text forms of numbers, dates and times: reading them from the
// server's texts and applications' character data, writing them for
// parameters and character buffers. Independent of the locale.
#ifndef KELODBC_TEXT_FORMS_H
#define KELODBC_TEXT_FORMS_H

#include "value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelodbc {

// A decimal number as digits: no leading zeros in whole (empty for
// zero), no exponent.
struct Decimal {
  bool negative = false;
  std::string whole;
  std::string fraction;
};

// Reads "[+-]digits[.digits][e[+-]digits]" with surrounding blanks.
// False for anything else (22018 for the caller).
bool parseDecimal(std::string_view text, Decimal &out);

// The whole part as a signed or unsigned 64-bit number; false when it
// does not fit. fractionLost tells whether nonzero fraction digits were
// dropped.
bool decimalToInt64(const Decimal &d, int64_t &out);
bool decimalToUint64(const Decimal &d, uint64_t &out);
bool hasFraction(const Decimal &d);

// Parses a double from text (as parseDecimal accepts, plus what from_chars
// reads); false on failure or overflow.
bool parseDouble(std::string_view text, double &out);

// Shortest text that reads back as the same number.
std::string formatDouble(double number);
std::string formatFloat(float number);

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.f...]]" (also with 'T'), and
// "HH:MM[:SS[.f...]]", checked for valid fields. parseDateTime accepts a
// date alone too (midnight) and sets hasTime accordingly.
bool parseDate(std::string_view text, DateParts &out);
bool parseTime(std::string_view text, TimeParts &out);
bool parseDateTime(std::string_view text, DateParts &date, TimeParts &time, bool &hasTime);
bool validDate(const DateParts &date);
bool validTime(const TimeParts &time);

std::string formatDate(const DateParts &date);
std::string formatTime(const TimeParts &time); // with ".fff..." only for a fraction
std::string formatTimestamp(const DateParts &date, const TimeParts &time);

// Upper-case hexadecimal of bytes, and back (false for odd length or a
// character that is not a hex digit).
std::string toHex(std::string_view bytes);
bool fromHex(std::string_view hex, std::string &out);

} // namespace kelodbc

#endif
