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
constexpr std::size_t kLoginFlag = 8, kRecordMode = 9, kTexts = 10, kTextCount = 4;
// Length beyond the four texts' characters: everything before them, their
// terminators and the spare byte.
constexpr std::size_t kOverhead = kTexts + kTextCount + 1;
} // namespace loginRequest

// Set cursor name, prepare, execute directly, bind parameter: the text and
// its terminator, then three spare zero bytes.
namespace textRequest {
constexpr std::size_t kText = 12, kOverhead = kText + 1 + 3;
constexpr std::size_t kMaxText = kMaxRequestSize - kOverhead;
} // namespace textRequest

// Column description: the column number.
namespace columnRequest { constexpr std::size_t kColumn = 12, kLength = 16; }

// Value: the row id, then the column number.
namespace valueRequest { constexpr std::size_t kRow = 12, kColumn = 16, kLength = 20; }

// Error record: native code in value, the five-character SQLSTATE and its
// terminator, then the message text.
namespace errorReply {
constexpr std::size_t kSqlState = 12, kSqlStateLength = 5;
constexpr std::size_t kMessage = kSqlState + kSqlStateLength + 1;
} // namespace errorReply

// Column description: five signed bytes (type, number1, number2, code1,
// code2), then three texts (name, table, type name) of at most 32
// characters each.
namespace columnReply {
constexpr std::size_t kType = 12, kNumber1 = 13, kNumber2 = 14, kCode1 = 15, kCode2 = 16;
constexpr std::size_t kTexts = 17, kMaxText = 32;
} // namespace columnReply

// Value: the type code byte and three zero bytes, then the value in the
// form its type sets (sql_types.h); a text has at most 255 characters.
namespace valueReply { constexpr std::size_t kType = 12, kData = 16, kMaxText = 255; }

// Cursor name: 32 bytes, the name padded with zeros.
namespace cursorNameReply { constexpr std::size_t kName = 12, kSize = 32; }

} // namespace keldbc

#endif
