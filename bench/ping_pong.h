// ping_pong.h - the two baselines a round trip of the library is measured
// against, in plain C++ on a connected socket:
//   (a) blocking send of the request, blocking receives until the reply is
//       whole: what the network itself costs;
//   (b) the system calls the protocol prescribes: wait for writability,
//       send; wait for readability, count the waiting bytes, peek 8 bytes,
//       one receive of the whole reply (with the protocol's 1 ms sleeps
//       while a reply is incomplete).
#ifndef KEL_BENCH_PING_PONG_H
#define KEL_BENCH_PING_PONG_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kel::bench {

// A request in wire form for the minimal responder: opcode and size.
std::vector<std::uint8_t> wireRequest(std::uint16_t opcode, std::size_t length);

// A blocking TCP connection to 127.0.0.1:port; -1 on failure.
int connectTo(std::uint16_t port);

// One round trip each; false when the connection fails.
bool plainRoundTrip(int socket, const std::vector<std::uint8_t> &request, std::uint8_t *reply,
                    std::size_t replyLength);
bool protocolRoundTrip(int socket, const std::vector<std::uint8_t> &request, std::uint8_t *reply);

} // namespace kel::bench

#endif
