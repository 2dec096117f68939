// postgres_values.cpp - text to integers, reals, decimals, dates and bytes,
// and bound texts to PostgreSQL's input forms.
#include "postgres_values.h"

#include "postgres_types.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace kelserver {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as PostgreSQL writes integers and numerics: an optional
// sign, digits, an optional point and digits.
bool isDecimal(std::string_view text) {
  // A lone sign is allowed here, but "-" still fails because at least one digit is required.
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i]))
      ++digits;
    else if (text[i] == '.' && !point)
      point = true;
    else
      return false;
  }
  // "12." and ".5" pass with one point, while "." or "" fail for want of a digit.
  return digits > 0;
}

Cell textCell(CellKind kind, std::string_view text) {
  Cell cell;
  cell.kind = kind;
  cell.bytes = text;
  return cell;
}

// A value beyond long long, such as "9223372036854775808", fails strtoll with ERANGE and falls
// back to a Number cell when it is still decimal text; an empty or non-numeric text becomes Unfit.
Cell integerCell(std::string_view text) {
  std::string copy(text); // strtoll needs the terminator
  char *end = nullptr;
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), &end, 10);
  if (errno != 0 || end == copy.c_str() || *end != '\0')
    return textCell(isDecimal(text) ? CellKind::Number : CellKind::Unfit, text);
  Cell cell;
  cell.kind = CellKind::Integer;
  cell.integer = value;
  return cell;
}

Cell realCell(std::string_view text) {
  std::string copy(text);
  char *end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // Any trailing text after the number, or an empty text, makes the cell Unfit instead of a
  // partial value.
  if (end == copy.c_str() || *end != '\0')
    return textCell(CellKind::Unfit, text);
  Cell cell;
  cell.kind = CellKind::Real;
  cell.real = value;
  return cell;
}

// A date in the wire's range: exactly YYYY-MM-DD, year 1 to 9999 (ISO
// writes other years with more digits or with " BC").
Cell dateCell(std::string_view text) {
  // Year 0000 is refused and any other shape, such as "10000-01-01" or "0044-03-15 BC", is longer
  // than ten characters, so both become Unfit and go out as text; "2024-01-31" stays Text.
  const bool plain = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                     text.substr(0, 4) != "0000";
  return textCell(plain ? CellKind::Text : CellKind::Unfit, text);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// bytea in hex form, "\x" and two digits a byte.
Cell blobCell(std::string_view text, std::string *scratch) {
  // After "\x" each byte takes two digits, so the length must be even; for example "\x0aFF" yields
  // bytes 0x0a and 0xff, and "\x" alone yields an empty blob.
  if (text.size() < 2 || text[0] != '\\' || text[1] != 'x' || text.size() % 2 != 0)
    return textCell(CellKind::Unfit, text);
  scratch->clear();
  scratch->reserve((text.size() - 2) / 2);
  for (std::size_t i = 2; i < text.size(); i += 2) {
    const int high = hexValue(text[i]), low = hexValue(text[i + 1]);
    if (high < 0 || low < 0)
      return textCell(CellKind::Unfit, text);
    scratch->push_back(static_cast<char>(high * 16 + low));
  }
  // The cell refers to scratch, so it is valid only until scratch is reused by the next bytea
  // value.
  return textCell(CellKind::Blob, *scratch);
}

} // namespace

Cell postgresCell(const ColumnType &type, std::string_view text, std::string *scratch) {
  switch (type.kind) {
  case TypeKind::TinyInt:
  case TypeKind::SmallInt:
  case TypeKind::Integer:
  case TypeKind::BigInt:
    return integerCell(text);
  case TypeKind::Boolean: {
    Cell cell;
    cell.kind = CellKind::Integer;
    cell.integer = text == "t" ? 1 : 0;
    // Only "t" and "f" are PostgreSQL's boolean texts; anything else becomes Unfit.
    return text == "t" || text == "f" ? cell : textCell(CellKind::Unfit, text);
  }
  case TypeKind::Real:
  case TypeKind::Float:
  case TypeKind::Double:
    return realCell(text);
  case TypeKind::Numeric:
  case TypeKind::Decimal:
    // A numeric 'NaN' fails isDecimal and becomes Unfit.
    return textCell(isDecimal(text) ? CellKind::Number : CellKind::Unfit, text);
  case TypeKind::Date:
    return dateCell(text);
  case TypeKind::Time:
    return textCell(CellKind::Text, text);
  case TypeKind::Timestamp:
    return textCell(CellKind::Text, text);
  case TypeKind::Blob:
    return blobCell(text, scratch);
  default:
    return textCell(CellKind::Text, text);
  }
}

std::string postgresParameter(unsigned typeOid, const std::string &text) {
  // Any even-length text of hexadecimal digits counts, so "00FF" becomes "\x00FF", and an empty
  // text becomes "\x", an empty bytea.
  const bool hex = text.size() % 2 == 0 &&
                   std::all_of(text.begin(), text.end(),
                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  return typeOid == pgtype::kBytea && hex ? "\\x" + text : text;
}

} // namespace kelserver
