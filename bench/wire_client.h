// wire_client.h - the protocol spoken directly on a socket, for load that
// the library (one caller at a time) cannot make: many connections driven
// from one thread.
#ifndef KEL_BENCH_WIRE_CLIENT_H
#define KEL_BENCH_WIRE_CLIENT_H

#include <cstdint>
#include <string>
#include <vector>

namespace kel::bench {

using Bytes = std::vector<std::uint8_t>;

// A request in wire form: opcode, then body from byte 8 (numbers already
// big-endian).
Bytes wireMessage(std::uint16_t opcode, std::uint16_t requestId, const Bytes &body);

Bytes loginBody(const std::string &database, const std::string &user, const std::string &password);
Bytes numbersBody(std::initializer_list<std::int32_t> numbers);
Bytes textBody(std::int32_t statementId, const std::string &text);

// A blocking connection to 127.0.0.1:port; -1 on failure.
int connectLoopback(int port);

// Sends a request and reads its replies (within 10 s) up to the final one.
// False when the connection fails; value is the final reply's, and payload
// (when given) its bytes from offset 12 on.
bool call(int socket, std::uint16_t opcode, const Bytes &body, std::int32_t *value,
          Bytes *payload = nullptr);

// The length of the whole reply at the start of bytes (in wire form), or 0
// when fewer than 4 bytes are there; whether it is the final reply.
std::size_t replyLength(const std::uint8_t *bytes, std::size_t size);
bool isFinalReply(const std::uint8_t *wireReply);

} // namespace kel::bench

#endif
