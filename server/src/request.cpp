// request.cpp - validating and reading requests.
#include "request.h"

#include <cstring>

namespace kelserver {

namespace {

using namespace keldbc;

constexpr std::size_t kTextOffset = 12;
constexpr std::size_t kLoginTexts = 10;

// The offset just past the NUL of the text at offset, or 0 when there is no
// NUL before length.
std::size_t pastText(const Request &request, std::size_t offset) {
  if (offset >= request.length)
    return 0;
  const void *nul = std::memchr(request.bytes + offset, 0, request.length - offset);
  return nul ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(nul) - request.bytes) + 1
             : 0;
}

std::string_view textAt(const Request &request, std::size_t offset) {
  return std::string_view(reinterpret_cast<const char *>(request.bytes + offset));
}

// Minimum length by opcode; 0 for an unknown opcode.
std::size_t minimumLength(std::uint16_t opcode) {
  switch (opcode) {
  case DBC_CONNECT: return kLoginTexts + 4;
  case DBC_CREATE_STM: return 8;
  case DBC_DELETE_STM:
  case DBC_CLOSE_CURSOR:
  case DBC_GET_CURSOR_NAME:
  case DBC_EXECUTE:
  case DBC_ROW_COUNT:
  case DBC_COL_COUNT:
  case DBC_CURSOR_NEXT: return 12;
  case DBC_SET_CURSOR_NAME:
  case DBC_PREPARE:
  case DBC_EXEC_DIRECT:
  case DBC_BIND_PARAM: return kTextOffset + 1;
  case DBC_GET_COL_ATTR: return 16;
  case DBC_GET_VALUE: return 20;
  default: return 0;
  }
}

bool isTextRequest(std::uint16_t opcode) {
  return opcode == DBC_SET_CURSOR_NAME || opcode == DBC_PREPARE || opcode == DBC_EXEC_DIRECT ||
         opcode == DBC_BIND_PARAM;
}

} // namespace

const char *requestProblem(const Request &request) {
  const std::size_t minimum = minimumLength(request.opcode);
  if (minimum == 0)
    return "unknown opcode";
  if (request.length < minimum)
    return "too short for its opcode";
  if (isTextRequest(request.opcode) && pastText(request, kTextOffset) == 0)
    return "unterminated text";
  if (request.opcode == DBC_CONNECT) {
    std::size_t at = kLoginTexts;
    for (int i = 0; i < 4; ++i)
      if ((at = pastText(request, at)) == 0)
        return "unterminated login text";
  }
  return nullptr;
}

std::int32_t requestNumber(const Request &request, std::size_t offset) {
  return static_cast<std::int32_t>(loadBE32(request.bytes + offset));
}

std::string_view requestText(const Request &request) { return textAt(request, kTextOffset); }

LoginFields loginFields(const Request &request) {
  LoginFields fields;
  fields.loginFlag = request.bytes[8] != 0;
  fields.recordMode = request.bytes[9] != 0;
  std::size_t at = kLoginTexts;
  std::string_view *texts[] = {&fields.database, &fields.location, &fields.user,
                               &fields.password};
  for (std::string_view *text : texts) {
    *text = textAt(request, at);
    at = pastText(request, at);
  }
  return fields;
}

} // namespace kelserver
