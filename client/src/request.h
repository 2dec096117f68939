// request.h - the request shapes, built in an export's message buffer.
//
// Header fields are stored in host order (the channel converts them);
// value and payload fields in network order.
#ifndef KELDBC_REQUEST_H
#define KELDBC_REQUEST_H

#include "frame.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace keldbc {

// The longest text a text request carries: its length counts the header,
// the text, its terminator and three spare bytes.
constexpr std::size_t kTextRequestOverhead = 16;
constexpr std::size_t kMaxRequestText = kMaxRequestSize - kTextRequestOverhead;

// The 8-byte statement creation request: a header without value.
void buildCreateRequest(std::uint8_t *message);

// The 12-byte request whose value is the statement id.
void buildPlainRequest(std::uint8_t *message, Opcode opcode, std::int32_t statementId);

// A plain request followed by 32-bit arguments in network order.
void buildArgumentRequest(std::uint8_t *message, Opcode opcode, std::int32_t statementId,
                          std::initializer_list<std::int32_t> arguments);

// Whether text fits a text request (at most kMaxRequestText characters).
bool fitsTextRequest(const char *text);

// The request carrying text with its terminator at offset 12 and three zero
// spare bytes; text must fit.
void buildTextRequest(std::uint8_t *message, Opcode opcode, std::int32_t statementId,
                      const char *text);

} // namespace keldbc

#endif
