// One value of a result, as the driver holds it between keldbc and the
// application's buffers.
#ifndef KELODBC_VALUE_H
#define KELODBC_VALUE_H

#include <cstdint>
#include <string>

namespace kelodbc {

struct DateParts {
  int year = 0, month = 0, day = 0;
};

struct TimeParts {
  int hour = 0, minute = 0, second = 0;
  uint32_t fraction = 0; // nanoseconds
};

struct Value {
  enum class Kind { Null, Integer, Real, Text, Date, Time, Timestamp, Binary };
  Kind kind = Kind::Null;
  int64_t integer = 0;
  double real = 0;
  bool single = false; // a REAL: printed with the precision of a float
  std::string bytes;   // Text, in the server's character set, or Binary
  DateParts date;
  TimeParts time;
};

inline Value nullValue() { return Value{}; }
inline Value integerValue(int64_t number) {
  Value v;
  v.kind = Value::Kind::Integer;
  v.integer = number;
  return v;
}
inline Value realValue(double number, bool single = false) {
  Value v;
  v.kind = Value::Kind::Real;
  v.real = number;
  v.single = single;
  return v;
}
inline Value textValue(std::string text) {
  Value v;
  v.kind = Value::Kind::Text;
  v.bytes = std::move(text);
  return v;
}
inline Value binaryValue(std::string bytes) {
  Value v;
  v.kind = Value::Kind::Binary;
  v.bytes = std::move(bytes);
  return v;
}
inline Value dateValue(DateParts date) {
  Value v;
  v.kind = Value::Kind::Date;
  v.date = date;
  return v;
}
inline Value timeValue(TimeParts time) {
  Value v;
  v.kind = Value::Kind::Time;
  v.time = time;
  return v;
}

} // namespace kelodbc

#endif
