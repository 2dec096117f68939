// frame.cpp - byte order, scrambling and the wire and host forms.
#include "frame.h"

#include "scramble_key.h"

#include <cstring>
#include <initializer_list>

namespace keldbc {

// Byte k meets key character k mod 200. Walking the key in whole runs keeps
// the modulo out of the inner loop, which the compiler can then vectorise:
// descrambling is most of the client's own work on a long reply.
void scramble(std::uint8_t *bytes, std::int32_t count) {
  const auto *key = reinterpret_cast<const std::uint8_t *>(kScrambleKey);
  // A count of 0 or less leaves the bytes untouched. With count 450 and a 200-byte key, the runs
  // are 200, 200 and 50. XOR undoes itself, so this one routine both scrambles and descrambles.
  for (std::int32_t start = 0; start < count; start += kScrambleKeyLength) {
    const std::int32_t run =
        count - start < kScrambleKeyLength ? count - start : kScrambleKeyLength;
    std::uint8_t *at = bytes + start;
    for (std::int32_t k = 0; k < run; ++k)
      at[k] ^= key[k];
  }
}

std::uint16_t loadBE16(const std::uint8_t *at) {
  return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

std::uint32_t loadBE32(const std::uint8_t *at) {
  // Each byte is widened first; a plain uint8_t promotes to int, and shifting 0x80 left by 24
  // would overflow it.
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
         (std::uint32_t{at[2]} << 8) | std::uint32_t{at[3]};
}

std::uint64_t loadBE64(const std::uint8_t *at) {
  return (std::uint64_t{loadBE32(at)} << 32) | loadBE32(at + 4);
}

void storeBE16(std::uint8_t *at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

void storeBE32(std::uint8_t *at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

std::uint16_t headerField(const std::uint8_t *message, std::size_t fieldOffset) {
  std::uint16_t value;
  // The field stays in native byte order, and memcpy reads it safely at any alignment.
  std::memcpy(&value, message + fieldOffset, sizeof value);
  return value;
}

void setHeaderField(std::uint8_t *message, std::size_t fieldOffset,
                    std::uint16_t value) {
  std::memcpy(message + fieldOffset, &value, sizeof value);
}

// Expects the header in host form, with the length field holding the whole message length.
void toWireForm(std::uint8_t *message) {
  // The length is read natively before its field is rewritten big-endian, because the scramble
  // below needs it.
  const std::uint16_t length = headerField(message, offset::kLength);
  storeBE16(message + offset::kMagic, kMagic);
  storeBE16(message + offset::kLength, length);
  storeBE16(message + offset::kRequestId, headerField(message, offset::kRequestId));
  storeBE16(message + offset::kOpcode, headerField(message, offset::kOpcode));
  // Only the bytes from the scrambled offset to the end are scrambled; the header before them
  // stays readable.
  scramble(message + offset::kScrambled,
           static_cast<std::int32_t>(length) - static_cast<std::int32_t>(offset::kScrambled));
}

void toHostForm(std::uint8_t *message, std::size_t wireLength) {
  // The caller supplies the length because the length field is still big-endian here. Descrambling
  // comes first, then the header conversion. The magic is rewritten along with the other fields
  // but not checked.
  scramble(message + offset::kScrambled,
           static_cast<std::int32_t>(wireLength) - static_cast<std::int32_t>(offset::kScrambled));
  for (std::size_t field : {offset::kMagic, offset::kLength, offset::kRequestId,
                            offset::kOpcode})
    setHeaderField(message, field, loadBE16(message + field));
}

} // namespace keldbc
