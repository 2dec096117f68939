// opcodes.h - the requests and reply kinds, and what each request carries.
//
// One table states, per request opcode, the least length a well-formed
// request has, whether a text follows the statement id, and the value that
// the final reply carries when the request fails. The client and the server
// both read these facts from here.
#ifndef KEL_PROTOCOL_OPCODES_H
#define KEL_PROTOCOL_OPCODES_H

#include "layouts.h"

#include <cstddef>
#include <cstdint>

namespace keldbc {

enum Opcode : std::uint16_t {
  DBC_CONNECT = 16,
  DBC_CREATE_STM = 32,
  DBC_DELETE_STM = 48,
  DBC_CLOSE_CURSOR = 64,
  DBC_SET_CURSOR_NAME = 80,
  DBC_GET_CURSOR_NAME = 96,
  DBC_PREPARE = 112,
  DBC_EXECUTE = 128,
  DBC_EXEC_DIRECT = 144,
  DBC_BIND_PARAM = 152,
  DBC_ROW_COUNT = 176,
  DBC_COL_COUNT = 192,
  DBC_GET_COL_ATTR = 208,
  DBC_CURSOR_NEXT = 224,
  DBC_GET_VALUE = 240,
};

enum ReplyKind : std::uint16_t {
  REPLY_ERROR = 0, // an error record (errorReply in layouts.h)
  REPLY_DONE = 1,  // the final reply; value and payload carry the result
};

struct OpcodeFacts {
  std::size_t minLength;      // 0: not a request opcode
  bool carriesText;           // a terminated text follows the statement id
  std::int32_t failureValue;  // -1 where a count or a value is read, else 0
};

// The facts of opcode; minLength 0 for an opcode no request has.
constexpr OpcodeFacts opcodeFacts(std::uint16_t opcode) {
  switch (opcode) {
  case DBC_CONNECT: // the two flag bytes and four empty texts
    return {loginRequest::kTexts + loginRequest::kTextCount, false, 0};
  case DBC_CREATE_STM: return {kMinRequestSize, false, 0};
  case DBC_DELETE_STM:
  case DBC_CLOSE_CURSOR:
  case DBC_GET_CURSOR_NAME:
  case DBC_EXECUTE: return {kHeaderSize, false, 0};
  case DBC_SET_CURSOR_NAME:
  case DBC_PREPARE:
  case DBC_EXEC_DIRECT:
  case DBC_BIND_PARAM: return {textRequest::kText + 1, true, 0};
  case DBC_ROW_COUNT:
  case DBC_COL_COUNT:
  case DBC_CURSOR_NEXT: return {kHeaderSize, false, -1};
  case DBC_GET_COL_ATTR: return {columnRequest::kLength, false, 0};
  case DBC_GET_VALUE: return {valueRequest::kLength, false, -1};
  default: return {0, false, 0};
  }
}

} // namespace keldbc

#endif
