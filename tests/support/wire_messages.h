// wire_messages.h - whole Messages as byte vectors, for the programs that
// speak the protocol on a socket of their own: the tests' raw clients and
// fake peers, the benchmarks' load and responder. Every layout comes from
// the protocol library; this only gathers its builders into vectors.
#ifndef KEL_TEST_WIRE_MESSAGES_H
#define KEL_TEST_WIRE_MESSAGES_H

#include "messages.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kel::wire {

using Bytes = std::vector<std::uint8_t>;

// A request in wire form: opcode and requestId, then body from byte 8
// (value and payload, already big-endian) as it is.
Bytes wireRequest(std::uint16_t opcode, std::uint16_t requestId, const Bytes &body);

// A reply in wire form: kind, requestId and value, then payload from
// byte 12.
Bytes wireReply(std::uint16_t kind, std::uint16_t requestId, std::int32_t value,
                const Bytes &payload = {});

// Request bodies (from byte 8), built by the protocol's builders.
Bytes loginBody(bool loginFlag, bool recordMode, const std::string &database,
                const std::string &location, const std::string &user, const std::string &password);
Bytes numbersBody(std::initializer_list<std::int32_t> numbers);
Bytes textBody(std::int32_t statementId, const std::string &text);

// Reply payloads (from byte 12).
Bytes columnPayload(const keldbc::ColumnDescription &column);
Bytes valuePayload(std::int8_t sqlType, const Bytes &value);
Bytes cursorNamePayload(const std::string &name);

// The length of the Message at the start of bytes (the field travels in
// clear), or 0 when fewer than 4 bytes are there.
std::size_t wireLength(const std::uint8_t *bytes, std::size_t size);

// Whether the whole reply at wireReply (in wire form) is a final reply.
bool isFinalReply(const std::uint8_t *wireReply);

} // namespace kel::wire

#endif
