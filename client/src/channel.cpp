// channel.cpp - the server channel: opening the socket of a Connection and
// moving whole Messages across it, every wait bounded by a timeout.
//
// The channel queues its own errors and returns 0; it never retries a send
// or receive, never closes the socket and never drains the stream.
#include "connection.h"
#include "error_queue.h"
#include "messages.h"
#include "library_state.h"
#include "platform.h"
#include "server_string.h"


namespace keldbc {

namespace {

// The header bytes peeked to learn a reply's magic and length.
constexpr std::size_t kPeekSize = 8;

std::int32_t elapsedSeconds(std::uint64_t since) {
  return static_cast<std::int32_t>((platform::clockMilliseconds() - since) / 1000);
}

// Queues the error of a failed readiness wait.
int waitFailed(platform::WaitResult result) {
  push(result == platform::WaitResult::TimedOut ? errors::kTimeoutExpired
                                                : errors::kLinkFailure);
  return 0;
}

int linkFailure() {
  push(errors::kLinkFailure);
  return 0;
}

} // namespace

int Connection::openSocket(const char *server) {
  socket = platform::createTcpSocket();
  if (socket == platform::kInvalidSocket) {
    push(errors::kCannotCreateSocket);
    return 0;
  }

  char host[kHostNameSize];
  if (!serverHost(server, host)) {
    push(errors::kGetHostNameFailed);
    return 0;
  }
  const std::int32_t port = serverPort(server);
  if (!validServerPort(port)) {
    push(errors::kInvalidServerPort);
    return 0;
  }

  std::uint8_t address[4];
  if (!platform::resolveIPv4(host, address)) {
    push(errors::kUnknownServerName);
    return 0;
  }

  // A server that refuses is tried about once a second until more than the
  // connect timeout has passed; any other failure ends at once.
  const std::uint64_t start = platform::clockMilliseconds();
  for (;;) {
    switch (platform::connectIPv4(&socket, address, static_cast<std::uint16_t>(port))) {
    case platform::ConnectResult::Connected:
      return 1;
    case platform::ConnectResult::Failed:
      push(errors::kCannotConnect);
      return 0;
    case platform::ConnectResult::Refused:
      break;
    }
    if (elapsedSeconds(start) > library().timeouts.connectTimeout) {
      push(errors::kConnectionRefused);
      return 0;
    }
    platform::sleepMilliseconds(1000);
  }
}

int Connection::sendMessage(std::uint8_t *message) {
  const std::uint16_t length = headerField(message, offset::kLength);
  toWireForm(message);
  const platform::WaitResult ready =
      platform::waitWritable(socket, library().timeouts.sendTimeout);
  if (ready != platform::WaitResult::Ready)
    return waitFailed(ready);
  if (platform::sendBytes(socket, message, length) != static_cast<long>(length))
    return linkFailure();
  return 1;
}

// Nothing leaves the socket until the whole reply is waiting: the header is
// only peeked, so a receive that fails while waiting leaves the stream as it
// was.
int Connection::receiveMessage(std::uint8_t *message) {
  const std::int32_t timeout = library().timeouts.receiveTimeout;
  const platform::WaitResult ready = platform::waitReadable(socket, timeout);
  if (ready != platform::WaitResult::Ready)
    return waitFailed(ready);

  // The clock is read at the first pause; most replies arrive whole and need none.
  bool paused = false;
  std::uint64_t start = 0;
  std::size_t length = 0; // not known until the header has been peeked
  std::int32_t waiting = 0;
  if (!platform::bytesWaiting(socket, &waiting))
    return linkFailure();
  for (;;) {
    if (waiting == 0)
      return linkFailure(); // readable yet empty: the server has closed
    if (static_cast<std::size_t>(waiting) >= kPeekSize) {
      if (length == 0) {
        if (platform::receiveBytes(socket, message, kPeekSize, true) !=
            static_cast<long>(kPeekSize))
          return linkFailure();
        const std::uint16_t magic = loadBE16(message + offset::kMagic);
        const std::uint16_t announced = loadBE16(message + offset::kLength);
        if (magic != kMagic || announced < kMinReplySize || announced > kMaxReplySize)
          return linkFailure();
        length = announced;
      }
      if (static_cast<std::size_t>(waiting) >= length)
        break;
    }
    if (!paused) {
      start = platform::clockMilliseconds();
      paused = true;
    }
    platform::sleepMilliseconds(1);
    if (elapsedSeconds(start) >= timeout) {
      push(errors::kTimeoutExpired);
      return 0;
    }
    if (!platform::bytesWaiting(socket, &waiting))
      return linkFailure();
  }

  if (platform::receiveBytes(socket, message, length, false) != static_cast<long>(length))
    return linkFailure();
  toHostForm(message, length);
  if (headerField(message, offset::kLength) != length)
    return linkFailure();
  return 1;
}

} // namespace keldbc
