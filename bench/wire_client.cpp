// wire_client.cpp - requests in wire form and a blocking exchange.
#include "wire_client.h"

#include "messages.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kel::bench {

using namespace keldbc;

Bytes loginBody(const std::string &database, const std::string &user, const std::string &password) {
  return kel::wire::loginBody(false, false, database, "here", user, password);
}

int connectLoopback(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

bool call(int socket, std::uint16_t opcode, const Bytes &body, std::int32_t *value,
          Bytes *payload) {
  // Each thread numbers its own requests across all its sockets; the unsigned counter wraps from
  // 65535 back to 0.
  thread_local std::uint16_t requestId = 0;
  const Bytes request = wireRequest(opcode, ++requestId, body);
  // A partial send counts as failure, with no retry of the rest; MSG_NOSIGNAL turns a vanished
  // peer into an error return rather than SIGPIPE.
  if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
    return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  Bytes buffer;
  std::uint8_t chunk[4096];
  for (;;) {
    const std::size_t length = wireLength(buffer.data(), buffer.size());
    // A reply is handled only once it is wholly buffered; a length of 0 means not yet known, so
    // the loop reads more.
    if (length >= kMinReplySize && buffer.size() >= length) {
      if (isFinalReply(buffer.data())) {
        // The value can only be read after descrambling and converting the header in place.
        toHostForm(buffer.data(), length);
        *value = MessageReader(buffer.data(), length).value();
        if (payload != nullptr)
          payload->assign(buffer.begin() + kHeaderSize, buffer.begin() + static_cast<long>(length));
        return true;
      }
      // A non-final reply is dropped, and the loop looks at any next reply already buffered before
      // it waits for more.
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(length));
      continue;
    }
    // A length outside the reply bounds means the stream cannot be framed any further, so waiting
    // longer would not help.
    if (length != 0 && (length < kMinReplySize || length > kMaxReplySize))
      return false;
    // The 10-second deadline covers the whole exchange, so each poll waits only for the time still
    // left.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now()).count();
    pollfd entry{socket, POLLIN, 0};
    if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) != 1)
      return false;
    const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
    // 0 is an orderly close by the peer before the final reply arrived.
    if (got <= 0)
      return false;
    buffer.insert(buffer.end(), chunk, chunk + got);
  }
}

} // namespace kel::bench
