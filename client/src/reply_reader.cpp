// reply_reader.cpp - bounded reading of a received reply.
#include "reply_reader.h"

#include "frame.h"

#include <cstring>

namespace keldbc {

// The reply's length is read once from its header through headerField, and every bounded read
// below measures against it.
ReplyReader::ReplyReader(const std::uint8_t *reply)
    : reply_(reply), length_(headerField(reply, offset::kLength)) {}

std::int32_t ReplyReader::value() const {
  return static_cast<std::int32_t>(loadBE32(reply_ + offset::kValue));
}

// When offset is at or past length_, nothing is copied and out still gets its terminator, so
// callers always receive a terminated text.
std::size_t ReplyReader::text(std::size_t offset, char *out, std::size_t size) const {
  std::size_t n = 0;
  if (offset < length_) {
    const std::size_t available = length_ - offset;
    // The limit is the smaller of the room in out (one byte kept for the zero) and what remains of
    // the reply; for example, length 40, offset 30 and size 64 give a limit of 10.
    const std::size_t limit = size - 1 < available ? size - 1 : available;
    // The search for the terminator stops at limit, so a reply without a zero byte is cut at the
    // limit instead of read past.
    const void *end = std::memchr(reply_ + offset, '\0', limit);
    n = end != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(end) -
                                                  (reply_ + offset))
                       : limit;
    std::memcpy(out, reply_ + offset, n);
  }
  out[n] = '\0';
  return n;
}

std::int32_t ReplyReader::signedByte(std::size_t offset) const {
  // The int8_t cast makes the byte signed, so 0xFF reads as -1, not 255.
  return static_cast<std::int8_t>(reply_[offset]);
}

std::uint16_t ReplyReader::be16(std::size_t offset) const { return loadBE16(reply_ + offset); }
std::uint32_t ReplyReader::be32(std::size_t offset) const { return loadBE32(reply_ + offset); }
std::uint64_t ReplyReader::be64(std::size_t offset) const { return loadBE64(reply_ + offset); }

std::int32_t finalValue(const std::uint8_t *reply) {
  std::int32_t value;
  // The value is copied as stored, in host order, matching storeValue; no byte swap takes place
  // here, unlike value().
  std::memcpy(&value, reply + offset::kValue, sizeof value);
  return value;
}

void storeValue(std::uint8_t *reply, std::int32_t value) {
  std::memcpy(reply + offset::kValue, &value, sizeof value);
}

} // namespace keldbc
