// frame_stream.cpp - turns fuzz input into what a peer could send.
#include "frame_stream.h"

#include "messages.h"

namespace kel::fuzz {

using namespace keldbc;

// Replies drop a short tail; requests keep theirs, since the server has other ways out than its
// timeout.
const StreamRules kReplies{kMinReplySize, kMaxReplySize, true};
const StreamRules kRequests{kMinRequestSize, kMaxRequestSize, false};

std::vector<std::uint8_t> wireStream(const std::uint8_t *data, std::size_t size,
                                     std::uint16_t idOffset, const StreamRules &rules) {
  constexpr std::size_t kPeek = 8; // enough to learn magic and length
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t left = size - at;
    // Fewer than 8 bytes left cannot form a header; they are dropped for replies and appended raw
    // for requests.
    if (left < kPeek) {
      if (!rules.cutShortTail)
        out.insert(out.end(), data + at, data + size);
      break;
    }
    const std::uint16_t magic = loadBE16(data + at + offset::kMagic);
    const std::size_t length = loadBE16(data + at + offset::kLength);
    // From a refused header onward, the rest goes out raw and unscrambled, for the receiver to
    // refuse.
    if (magic != kMagic || length < rules.minLength || length > rules.maxLength) {
      out.insert(out.end(), data + at, data + size);
      break;
    }
    // A frame announcing more bytes than remain is handled like a short tail.
    if (length > left) {
      if (!rules.cutShortTail)
        out.insert(out.end(), data + at, data + size);
      break;
    }
    // The start index is kept and frame is taken after the insert, since inserting may move the
    // vector's storage.
    const std::size_t start = out.size();
    out.insert(out.end(), data + at, data + at + length);
    std::uint8_t *frame = out.data() + start;
    // The 16-bit cast wraps the sum, so id 0xFFFF raised by 1 becomes 0.
    storeBE16(frame + offset::kRequestId,
              static_cast<std::uint16_t>(loadBE16(frame + offset::kRequestId) + idOffset));
    // Only the part after kScrambled is scrambled; magic, length and requestId stay clear.
    scramble(frame + offset::kScrambled, static_cast<std::int32_t>(length - offset::kScrambled));
    at += length;
  }
  return out;
}

} // namespace kel::fuzz
