// reply_stream.h - turns fuzz input into what a server could send.
//
// The input is a stream of replies in host form: each frame's first six
// bytes (magic, length, requestId) as on the wire, the rest unscrambled, so
// that the fuzzer's comparisons meet the bytes the client decides on.
#ifndef KEL_FUZZ_REPLY_STREAM_H
#define KEL_FUZZ_REPLY_STREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kel::fuzz {

// The wire form of the stream: every whole frame scrambled as the server
// would and its requestId raised by idOffset (mod 65536). The stream is cut
// where the client would wait for bytes that never come (a tail shorter than
// a header, or a frame announcing more than is left), since that wait is the
// receive timeout and says nothing new; a frame with a header the client
// refuses is kept with everything after it, unscrambled.
std::vector<std::uint8_t> wireStream(const std::uint8_t *data, std::size_t size,
                                     std::uint16_t idOffset);

} // namespace kel::fuzz

#endif
