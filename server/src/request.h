// request.h - a received request in host form, and its fields read through
// bounds that its length sets. The layouts are the protocol's (layouts.h).
#ifndef KELSERVER_REQUEST_H
#define KELSERVER_REQUEST_H

#include "messages.h"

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

using keldbc::LoginFields;

// Null when the request is one the server understands: a known opcode, at
// least the length that opcode needs, its texts terminated within length.
// Otherwise a short reason for the log.
const char *requestProblem(const Request &request);

// The signed 32-bit number at offset (one of layouts.h); the caller has
// checked the length.
std::int32_t requestNumber(const Request &request, std::size_t offset);

// The statement id of every request but login and statement creation.
inline std::int32_t statementIdOf(const Request &request) {
  return requestNumber(request, keldbc::offset::kValue);
}

// The text of a text request, up to its terminator.
std::string_view requestText(const Request &request);

// The fields of a login request that requestProblem has accepted.
LoginFields loginFields(const Request &request);

} // namespace kelserver

#endif
