// reply_stream.cpp - turns fuzz input into what a server could send.
#include "reply_stream.h"

#include "frame.h"

namespace kel::fuzz {

using namespace keldbc;

// Reply frames are formed with fixed size limits; a tail that cannot complete a frame is always
// dropped.
std::vector<std::uint8_t> wireStream(const std::uint8_t *data, std::size_t size,
                                     std::uint16_t idOffset) {
  constexpr std::size_t kPeek = 8; // what the client peeks to learn a length
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  // The loop ends once fewer than 8 bytes remain; those trailing bytes are not sent.
  while (size - at >= kPeek) {
    const std::uint16_t magic = loadBE16(data + at + offset::kMagic);
    const std::size_t length = loadBE16(data + at + offset::kLength);
    // From a refused header onward, the rest is appended unscrambled and ends the stream.
    if (magic != kMagic || length < kMinReplySize || length > kMaxReplySize) {
      out.insert(out.end(), data + at, data + size);
      break;
    }
    // A frame longer than the remaining input ends the stream without any of its bytes.
    if (length > size - at)
      break;
    const std::size_t start = out.size();
    out.insert(out.end(), data + at, data + at + length);
    // frame is taken after the insert, because inserting may reallocate the vector.
    std::uint8_t *frame = out.data() + start;
    storeBE16(frame + offset::kRequestId,
              static_cast<std::uint16_t>(loadBE16(frame + offset::kRequestId) + idOffset));
    // The bytes after kScrambled are scrambled, while the header's clear part keeps the raised
    // requestId readable.
    scramble(frame + offset::kScrambled, static_cast<std::int32_t>(length - offset::kScrambled));
    at += length;
  }
  return out;
}

} // namespace kel::fuzz
