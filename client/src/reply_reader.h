// reply_reader.h - bounded reading of a received reply.
//
// Every field of a reply is read through a ReplyReader, which knows the
// reply's length and never reads past it; the server is never trusted to
// terminate a text.
#ifndef KELDBC_REPLY_READER_H
#define KELDBC_REPLY_READER_H

#include <cstddef>
#include <cstdint>

namespace keldbc {

class ReplyReader {
public:
  // reply is a received Message in host form (header fields in host order).
  explicit ReplyReader(const std::uint8_t *reply);

  std::size_t length() const { return length_; }

  // Whether width bytes from offset lie within the reply.
  bool has(std::size_t offset, std::size_t width) const {
    return offset <= length_ && width <= length_ - offset;
  }

  // The value field as it came from the wire (network order), as a signed
  // number.
  std::int32_t value() const;

  // Copies the zero-terminated text at offset into out: at most size - 1
  // characters, cut at the first zero byte or at the reply's end, whichever
  // comes first, then a zero. Returns the characters copied; 0 when offset
  // lies at or past the end.
  std::size_t text(std::size_t offset, char *out, std::size_t size) const;

  // Fixed-width fields; the caller has checked has(offset, width).
  std::int32_t signedByte(std::size_t offset) const;
  std::uint16_t be16(std::size_t offset) const;
  std::uint32_t be32(std::size_t offset) const;
  std::uint64_t be64(std::size_t offset) const;

private:
  const std::uint8_t *reply_;
  std::size_t length_;
};

// The final reply's value once exchange has put it into host order.
std::int32_t finalValue(const std::uint8_t *reply);

// Stores value into a reply's value field in host order.
void storeValue(std::uint8_t *reply, std::int32_t value);

} // namespace keldbc

#endif
