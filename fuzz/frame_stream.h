// frame_stream.h - turns fuzz input into what a peer could send.
//
// The input is a stream of Messages in host form: each frame's first six
// bytes (magic, length, requestId) as on the wire, the rest unscrambled, so
// that the fuzzer's comparisons meet the bytes the receiver decides on.
#ifndef KEL_FUZZ_FRAME_STREAM_H
#define KEL_FUZZ_FRAME_STREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kel::fuzz {

struct StreamRules {
  std::size_t minLength; // the frame lengths the receiver accepts
  std::size_t maxLength;
  // Cut the stream where the receiver would only wait for bytes that never
  // come (a tail shorter than a header, or a frame announcing more than is
  // left): for a receiver whose only way out is its timeout.
  bool cutShortTail;
};

// Replies as the client library receives them, requests as the server does.
extern const StreamRules kReplies;
extern const StreamRules kRequests;

// The wire form of the stream: every whole frame scrambled and its
// requestId raised by idOffset (mod 65536). A frame with a header the
// receiver refuses is kept with everything after it, unscrambled.
std::vector<std::uint8_t> wireStream(const std::uint8_t *data, std::size_t size,
                                     std::uint16_t idOffset, const StreamRules &rules);

} // namespace kel::fuzz

#endif
