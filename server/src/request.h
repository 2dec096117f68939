// request.h - a received request in host form, and its fields read through
// bounds that its length sets.
//
// Layouts (offsets from the first byte; numbers big-endian):
//   every request       0 magic, 2 length, 4 requestId, 6 opcode
//   plain (12 bytes)    8 statement id
//   create statement    8 bytes, no statement id
//   text requests       8 statement id, 12 text and its NUL, spare bytes
//   column description  8 statement id, 12 column number
//   value               8 statement id, 12 row id, 16 column number
//   login               8 login flag byte, 9 record mode byte, then from 10
//                       database, location, user id and password, each
//                       NUL-terminated, and a spare byte
#ifndef KELSERVER_REQUEST_H
#define KELSERVER_REQUEST_H

#include "frame.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelserver {

struct Request {
  std::uint16_t requestId = 0;
  std::uint16_t opcode = 0;
  std::size_t length = 0;
  std::uint8_t bytes[keldbc::kMaxRequestSize] = {};
};

struct LoginFields {
  bool loginFlag = false;
  bool recordMode = false;
  std::string_view database, location, user, password;
};

// Null when the request is one the server understands: a known opcode, at
// least the length that opcode needs, its texts terminated within length.
// Otherwise a short reason for the log.
const char *requestProblem(const Request &request);

// The signed 32-bit number at offset; the caller has checked the length.
std::int32_t requestNumber(const Request &request, std::size_t offset);

// The statement id of every request but login and statement creation.
inline std::int32_t statementIdOf(const Request &request) {
  return requestNumber(request, keldbc::offset::kValue);
}

// The text of a text request (from offset 12), up to its terminator.
std::string_view requestText(const Request &request);

// The fields of a login request that requestProblem has accepted.
LoginFields loginFields(const Request &request);

} // namespace kelserver

#endif
