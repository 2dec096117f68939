// value_text.h - turning a value as KelDBC_GetValue stores it into text.
#ifndef KELSQL_VALUE_TEXT_H
#define KELSQL_VALUE_TEXT_H

#include <cstdint>
#include <string>

namespace kelsql {

// The size of the buffer KelDBC_GetValue needs for any type.
constexpr std::size_t kValueBufferSize = 256;

// The text of the value that KelDBC_GetValue stored in buffer (at least
// kValueBufferSize bytes) with type code sqlType: texts as they are,
// integers in decimal, floating-point numbers in their shortest exact form,
// dates as YYYY-MM-DD and times as HH:MM:SS. Type code 0 (a value without a
// type) gives "". An unknown type code gives "?" and its number, which the
// library never lets through.
std::string valueText(std::int32_t sqlType, const unsigned char *buffer);

// True for the type codes of numbers, which tables align to the right.
bool isNumericType(std::int32_t sqlType);

} // namespace kelsql

#endif
