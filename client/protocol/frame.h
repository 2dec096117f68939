// frame.h - the Message frame: header, byte order and scrambling.
//
// Every Message starts with a 12-byte header; multi-byte fields travel in
// network byte order (most significant byte first):
//
//   offset 0  magic      2  0x0DBC, in clear
//   offset 2  length     2  the whole Message, header included, in clear
//   offset 4  requestId  2  in clear
//   offset 6  opcode     2  request opcode or reply kind, scrambled
//   offset 8  value      4  signed; first argument or result, scrambled
//   offset 12 payload       scrambled
//
// Inside a buffer the four 16-bit header fields are kept in host order until
// the Message is put into its wire form; value and payload fields are stored
// in network order by whoever writes them.
#ifndef KELDBC_FRAME_H
#define KELDBC_FRAME_H

#include <cstddef>
#include <cstdint>

namespace keldbc {

constexpr std::uint16_t kMagic = 0x0DBC;
constexpr std::size_t kHeaderSize = 12;
// A request has at least its first four fields; a reply the whole header.
constexpr std::size_t kMinRequestSize = 8, kMaxRequestSize = 4096;
constexpr std::size_t kMinReplySize = kHeaderSize, kMaxReplySize = 1024;
// Every export builds its request and receives its replies in one buffer of
// this size.
constexpr std::size_t kMessageBufferSize = 4096;

// The header's fields; scrambling starts at the opcode.
namespace offset {
constexpr std::size_t kMagic = 0, kLength = 2, kRequestId = 4, kOpcode = 6, kValue = 8;
constexpr std::size_t kPayload = kHeaderSize;
constexpr std::size_t kScrambled = kOpcode;
} // namespace offset

// XORs count bytes in place with the scrambling key, from key position 0.
// Applying it twice restores the bytes; count <= 0 changes nothing.
void scramble(std::uint8_t *bytes, std::int32_t count);

// Network-order fields at any address.
std::uint16_t loadBE16(const std::uint8_t *at);
std::uint32_t loadBE32(const std::uint8_t *at);
std::uint64_t loadBE64(const std::uint8_t *at);
void storeBE16(std::uint8_t *at, std::uint16_t value);
void storeBE32(std::uint8_t *at, std::uint32_t value);

// Host-order 16-bit header fields inside a buffer.
std::uint16_t headerField(const std::uint8_t *message, std::size_t fieldOffset);
void setHeaderField(std::uint8_t *message, std::size_t fieldOffset,
                    std::uint16_t value);

// Puts a Message whose header fields are in host order into its wire form:
// magic written, the four header fields in network order, bytes from
// offset 6 to length scrambled.
void toWireForm(std::uint8_t *message);

// Puts a received Message of wireLength bytes into its host form: bytes from
// offset 6 on descrambled, then the four header fields in host order. value
// and payload stay in network order.
void toHostForm(std::uint8_t *message, std::size_t wireLength);

} // namespace keldbc

#endif
