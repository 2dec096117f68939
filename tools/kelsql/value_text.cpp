// value_text.cpp - one case per type code the library hands out.
#include "value_text.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <keldbc.h>

namespace kelsql {

namespace {

template <typename T> T load(const unsigned char *buffer) {
  T value;
  std::memcpy(&value, buffer, sizeof value);
  return value;
}

// std::to_chars without a precision gives the shortest text that reads back
// as the same value.
template <typename T> std::string shortest(T value) {
  char text[64];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Three 16-bit fields, as in ODBC's date and time structures: a signed
// year, or an unsigned hour, then two unsigned fields.
std::string threeFields(const unsigned char *buffer, bool signedFirst, char separator) {
  const int first = signedFirst ? load<std::int16_t>(buffer) : load<std::uint16_t>(buffer);
  char text[32];
  std::snprintf(text, sizeof text, signedFirst ? "%04d%c%02d%c%02d" : "%02d%c%02d%c%02d", first,
                separator, static_cast<int>(load<std::uint16_t>(buffer + 2)), separator,
                static_cast<int>(load<std::uint16_t>(buffer + 4)));
  return text;
}

} // namespace

std::string valueText(std::int32_t sqlType, const unsigned char *buffer) {
  switch (sqlType) {
  case KELDBC_SQL_CHAR:
  case KELDBC_SQL_NUMERIC:
  case KELDBC_SQL_DECIMAL:
  case KELDBC_SQL_VARCHAR: {
    const void *end = std::memchr(buffer, '\0', kValueBufferSize);
    const std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const unsigned char *>(end) - buffer)
            : kValueBufferSize;
    return std::string(reinterpret_cast<const char *>(buffer), length);
  }
  case KELDBC_SQL_INTEGER: return std::to_string(load<std::int32_t>(buffer));
  case KELDBC_SQL_SMALLINT: return std::to_string(load<std::int16_t>(buffer));
  case KELDBC_SQL_TINYINT: return std::to_string(load<std::int8_t>(buffer));
  case KELDBC_SQL_REAL: return shortest(load<float>(buffer));
  case KELDBC_SQL_FLOAT:
  case KELDBC_SQL_DOUBLE: return shortest(load<double>(buffer));
  case KELDBC_SQL_DATE: return threeFields(buffer, true, '-');
  case KELDBC_SQL_TIME: return threeFields(buffer, false, ':');
  case 0: return "";
  default: return "?" + std::to_string(sqlType);
  }
}

bool isNumericType(std::int32_t sqlType) {
  switch (sqlType) {
  case KELDBC_SQL_NUMERIC:
  case KELDBC_SQL_DECIMAL:
  case KELDBC_SQL_INTEGER:
  case KELDBC_SQL_SMALLINT:
  case KELDBC_SQL_FLOAT:
  case KELDBC_SQL_REAL:
  case KELDBC_SQL_DOUBLE:
  case KELDBC_SQL_TINYINT:
  case KELDBC_SQL_BIT: return true;
  default: return false;
  }
}

} // namespace kelsql
