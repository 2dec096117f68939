// ping_pong.cpp - the baselines (a) and (b).
#include "ping_pong.h"

#include "messages.h"
#include "wire_messages.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kel::bench {

using namespace keldbc;

// Pads the request with length minus kMinRequestSize zero bytes; length must therefore be at least
// kMinRequestSize. For example, length 40 with a minimum of 16 gives 24 zero bytes.
std::vector<std::uint8_t> wireRequest(std::uint16_t opcode, std::size_t length) {
  return kel::wire::wireRequest(opcode, 0, kel::wire::Bytes(length - kMinRequestSize, 0));
}

// Connects only to loopback. The socket is left blocking, as both round-trip forms expect.
int connectTo(std::uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// A short send counts as failure. The caller must know the reply length in advance, because the
// loop receives exactly replyLength bytes and a 0 or negative recv ends it with false.
bool plainRoundTrip(int socket, const std::vector<std::uint8_t> &request, std::uint8_t *reply,
                    std::size_t replyLength) {
  if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size()))
    return false;
  std::size_t have = 0;
  while (have < replyLength) {
    const ssize_t got = ::recv(socket, reply + have, replyLength - have, 0);
    if (got <= 0)
      return false;
    have += static_cast<std::size_t>(got);
  }
  return true;
}

namespace {

// Waits up to 30 s; a timeout or a poll error gives false.
bool waitFor(int socket, short events) {
  pollfd entry{socket, events, 0};
  return ::poll(&entry, 1, 30000) == 1;
}

} // namespace

bool protocolRoundTrip(int socket, const std::vector<std::uint8_t> &request, std::uint8_t *reply) {
  if (!waitFor(socket, POLLOUT) ||
      ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(request.size()))
    return false;
  if (!waitFor(socket, POLLIN))
    return false;
  int waiting = 0;
  std::size_t length = 0;
  for (int polls = 0; polls < 30000; ++polls) {
    // Readable with nothing waiting means the peer closed the connection.
    if (::ioctl(socket, FIONREAD, &waiting) != 0 || waiting == 0)
      return false;
    // The length is peeked once, when the first 8 bytes are queued; it is read from the header at
    // offset::kLength.
    if (waiting >= 8 && length == 0) {
      if (::recv(socket, reply, 8, MSG_PEEK) != 8)
        return false;
      length = loadBE16(reply + offset::kLength);
    }
    // The reply is taken in one recv only when all length bytes are queued, so reply must hold at
    // least length bytes.
    if (length != 0 && static_cast<std::size_t>(waiting) >= length)
      return ::recv(socket, reply, length, 0) == static_cast<ssize_t>(length);
    // With up to 30000 sleeps of 1 ms, an incomplete reply is given up after about 30 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

} // namespace kel::bench
