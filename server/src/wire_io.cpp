// wire_io.cpp - poll-driven reads and writes with deadlines.
#include "wire_io.h"

#include "stop_signal.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>

namespace kelserver {

namespace {

using Clock = std::chrono::steady_clock;

enum class Wait { Ready, TimedOut, Stopped, Failed };

// Waits for events on socket until deadline (none: without limit), or, when
// watchStop is set, for the stop.
Wait waitFor(int socket, short events, const Clock::time_point *deadline, bool watchStop) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0)
        return Wait::TimedOut;
      timeout = static_cast<int>(left);
    }
    pollfd fds[2] = {{socket, events, 0}, {stopDescriptor(), POLLIN, 0}};
    const int ready = poll(fds, watchStop ? 2 : 1, timeout);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return Wait::Failed;
    if (watchStop && fds[1].revents)
      return Wait::Stopped;
    if (fds[0].revents)
      return Wait::Ready;
  }
}

enum class Fill { Done, Closed, TimedOut, Stopped, Failed };

Fill fill(int socket, std::uint8_t *bytes, std::size_t count, const Clock::time_point *deadline) {
  std::size_t have = 0;
  while (have < count) {
    switch (waitFor(socket, POLLIN, deadline, true)) {
    case Wait::Ready: break;
    case Wait::TimedOut: return Fill::TimedOut;
    case Wait::Stopped: return Fill::Stopped;
    case Wait::Failed: return Fill::Failed;
    }
    const ssize_t got = recv(socket, bytes + have, count - have, 0);
    if (got == 0)
      return Fill::Closed;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN)
        continue;
      return Fill::Failed;
    }
    have += static_cast<std::size_t>(got);
  }
  return Fill::Done;
}

const char *describe(Fill fill) {
  switch (fill) {
  case Fill::Closed: return "closed in the middle of a request";
  case Fill::TimedOut: return "request not complete within the request timeout";
  default: return "receive failed";
  }
}

} // namespace

ReadResult readRequest(int socket, int requestTimeout, Request *request, std::string *problem) {
  switch (waitFor(socket, POLLIN, nullptr, true)) {
  case Wait::Ready: break;
  case Wait::Stopped: return ReadResult::Stopped;
  default: *problem = "receive failed"; return ReadResult::Broken;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(requestTimeout);
  std::uint8_t *bytes = request->bytes;
  // The first byte decides between an orderly close and a broken request.
  Fill result = fill(socket, bytes, 1, &deadline);
  if (result == Fill::Closed)
    return ReadResult::Closed;
  if (result == Fill::Done)
    result = fill(socket, bytes + 1, 3, &deadline);
  if (result == Fill::Stopped)
    return ReadResult::Stopped;
  if (result != Fill::Done) {
    *problem = describe(result);
    return ReadResult::Broken;
  }
  const std::uint16_t magic = keldbc::loadBE16(bytes + keldbc::offset::kMagic);
  const std::uint16_t length = keldbc::loadBE16(bytes + keldbc::offset::kLength);
  if (magic != keldbc::kMagic) {
    *problem = "bad magic";
    return ReadResult::Broken;
  }
  if (length < keldbc::kMinRequestSize || length > keldbc::kMaxRequestSize) {
    *problem = "length " + std::to_string(length) + " out of range";
    return ReadResult::Broken;
  }
  result = fill(socket, bytes + 4, length - 4u, &deadline);
  if (result == Fill::Stopped)
    return ReadResult::Stopped;
  if (result != Fill::Done) {
    *problem = describe(result);
    return ReadResult::Broken;
  }
  keldbc::toHostForm(bytes, length);
  request->length = length;
  request->requestId = keldbc::headerField(bytes, keldbc::offset::kRequestId);
  request->opcode = keldbc::headerField(bytes, keldbc::offset::kOpcode);
  return ReadResult::Request;
}

bool sendBytes(int socket, const std::uint8_t *bytes, std::size_t size, int timeout) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout);
  std::size_t sent = 0;
  while (sent < size) {
    if (waitFor(socket, POLLOUT, &deadline, false) != Wait::Ready)
      return false;
    const ssize_t n = send(socket, bytes + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (n <= 0)
      return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace kelserver
