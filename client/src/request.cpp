// request.cpp - the request shapes.
#include "request.h"

#include <cstring>

namespace keldbc {

namespace {

// Only length and opcode are set; each caller stores the value and payload that the length covers.
void buildHeader(std::uint8_t *message, Opcode opcode, std::size_t length) {
  setHeaderField(message, offset::kLength, static_cast<std::uint16_t>(length));
  setHeaderField(message, offset::kOpcode, opcode);
}

} // namespace

void buildCreateRequest(std::uint8_t *message) {
  // The length kMinRequestSize stops the request before the value field, so nothing is stored
  // there.
  buildHeader(message, DBC_CREATE_STM, kMinRequestSize);
}

void buildPlainRequest(std::uint8_t *message, Opcode opcode, std::int32_t statementId) {
  buildHeader(message, opcode, kHeaderSize);
  storeBE32(message + offset::kValue, static_cast<std::uint32_t>(statementId));
}

void buildArgumentRequest(std::uint8_t *message, Opcode opcode, std::int32_t statementId,
                          std::initializer_list<std::int32_t> arguments) {
  // The plain request is built first, then its length is rewritten once the arguments are placed;
  // two arguments land at kPayload and kPayload + 4, and the length becomes kPayload + 8.
  buildPlainRequest(message, opcode, statementId);
  std::size_t at = offset::kPayload;
  for (std::int32_t argument : arguments) {
    storeBE32(message + at, static_cast<std::uint32_t>(argument));
    at += 4;
  }
  setHeaderField(message, offset::kLength, static_cast<std::uint16_t>(at));
}

// strlen needs a non-null text; checkText rejects null before any text request is built.
bool fitsTextRequest(const char *text) {
  return std::strlen(text) <= kMaxRequestText;
}

void buildTextRequest(std::uint8_t *message, Opcode opcode, std::int32_t statementId,
                      const char *text) {
  const std::size_t n = std::strlen(text);
  // The length counts the 12 header bytes, the n characters, the terminator and three spare bytes,
  // which gives n + 16; "C1" gives 18.
  buildHeader(message, opcode, n + kTextRequestOverhead);
  storeBE32(message + offset::kValue, static_cast<std::uint32_t>(statementId));
  // Copying n + 1 bytes carries the terminator along.
  std::memcpy(message + offset::kPayload, text, n + 1);
  // The three spare bytes inside the length are zeroed, so no earlier buffer content is sent.
  std::memset(message + offset::kPayload + n + 1, 0, 3);
}

} // namespace keldbc
