// layouts.h - where each field of a request or reply payload lies.
//
// Offsets count from the Message's first byte; numbers travel big-endian,
// texts end with a zero byte. Every request but login and statement
// creation carries its statement id in value (offset 8).
#ifndef KEL_PROTOCOL_LAYOUTS_H
#define KEL_PROTOCOL_LAYOUTS_H

#include "frame.h"

#include <cstddef>

namespace keldbc {

// Login: in place of value the login flag byte and the record mode byte,
// then database, location, user id and password, each terminated, and one
// spare byte.
namespace loginRequest {
constexpr std::size_t kLoginFlag = 8;
constexpr std::size_t kRecordMode = 9;
constexpr std::size_t kTexts = 10;
constexpr std::size_t kTextCount = 4;
// Length beyond the four texts' characters: everything before them, their
// terminators and the spare byte.
constexpr std::size_t kOverhead = kTexts + kTextCount + 1;
} // namespace loginRequest

// Set cursor name, prepare, execute directly, bind parameter: the text and
// its terminator, then three spare zero bytes.
namespace textRequest {
constexpr std::size_t kText = 12;
constexpr std::size_t kOverhead = kText + 1 + 3;
constexpr std::size_t kMaxText = kMaxRequestSize - kOverhead;
} // namespace textRequest

// Column description: the column number.
namespace columnRequest {
constexpr std::size_t kColumn = 12;
constexpr std::size_t kLength = 16;
} // namespace columnRequest

// Value: the row id, then the column number.
namespace valueRequest {
constexpr std::size_t kRow = 12;
constexpr std::size_t kColumn = 16;
constexpr std::size_t kLength = 20;
} // namespace valueRequest

// Error record: native code in value, the five-character SQLSTATE and its
// terminator, then the message text.
namespace errorReply {
constexpr std::size_t kSqlState = 12;
constexpr std::size_t kSqlStateLength = 5;
constexpr std::size_t kMessage = kSqlState + kSqlStateLength + 1;
} // namespace errorReply

// Column description: five signed bytes (type, number1, number2, code1,
// code2), then three texts (name, table, type name) of at most 32
// characters each.
namespace columnReply {
constexpr std::size_t kType = 12;
constexpr std::size_t kNumber1 = 13;
constexpr std::size_t kNumber2 = 14;
constexpr std::size_t kCode1 = 15;
constexpr std::size_t kCode2 = 16;
constexpr std::size_t kTexts = 17;
constexpr std::size_t kMaxText = 32;
} // namespace columnReply

// Value: the type code byte and three zero bytes, then the value in the
// form its type sets (sql_types.h); a text has at most 255 characters.
namespace valueReply {
constexpr std::size_t kType = 12;
constexpr std::size_t kData = 16;
constexpr std::size_t kMaxText = 255;
} // namespace valueReply

// Cursor name: 32 bytes, the name padded with zeros.
namespace cursorNameReply {
constexpr std::size_t kName = 12;
constexpr std::size_t kSize = 32;
} // namespace cursorNameReply

} // namespace keldbc

#endif
