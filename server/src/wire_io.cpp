// wire_io.cpp - buffered, poll-driven reads and writes with deadlines.
#include "wire_io.h"

#include "stop_signal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace kelserver {

namespace {

using Clock = std::chrono::steady_clock;

enum class Wait { Ready, TimedOut, Stopped, Failed };

// Waits for events on socket until deadline (none: without limit), or, when
// watchStop is set, for the stop.
Wait waitFor(int socket, short events, const Clock::time_point *deadline, bool watchStop) {
  // The time left is computed again on each pass, so an EINTR retry keeps the same absolute
  // deadline. When poll times out with nothing ready, the next pass finds left <= 0 and returns
  // TimedOut.
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0)
        return Wait::TimedOut;
      timeout = static_cast<int>(left);
    }
    // The stop descriptor is always placed in the array; passing a count of 1 leaves it unwatched.
    pollfd fds[2] = {{socket, events, 0}, {stopDescriptor(), POLLIN, 0}};
    const int ready = poll(fds, watchStop ? 2 : 1, timeout);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return Wait::Failed;
    // The stop is checked before the socket, so it wins when both are ready.
    if (watchStop && fds[1].revents)
      return Wait::Stopped;
    // Any revents counts as Ready, POLLHUP and POLLERR included. The recv or send that follows
    // then reports the failure.
    if (fds[0].revents)
      return Wait::Ready;
  }
}

enum class Fill { Done, Closed, TimedOut, Stopped, Failed };

std::size_t buffered(const RequestStream &stream) { return stream.end - stream.start; }

// Receives until stream holds at least count bytes (at most one largest
// request), taking whatever else has arrived with them. Receives first and
// waits only when nothing is there.
Fill fill(RequestStream &stream, std::size_t count, const Clock::time_point &deadline) {
  if (buffered(stream) >= count)
    return Fill::Done;
  // Moves the unread bytes to the front of the buffer. count is at most one largest request and
  // the buffer holds two, so the rest of the request always fits.
  if (stream.start > 0) {
    std::memmove(stream.buffer, stream.buffer + stream.start, buffered(stream));
    stream.end -= stream.start;
    stream.start = 0;
  }
  while (stream.end < count) {
    // Asks for all the free room, not just count bytes, so bytes of later requests are kept in the
    // buffer for the next call.
    const ssize_t got = recv(stream.socket, stream.buffer + stream.end,
                             sizeof stream.buffer - stream.end, MSG_DONTWAIT);
    if (got > 0) {
      stream.end += static_cast<std::size_t>(got);
      continue;
    }
    // A return of 0 means the peer shut down its side. readRequest treats that as an orderly close
    // only before any byte of a request has arrived.
    if (got == 0)
      return Fill::Closed;
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return Fill::Failed;
    switch (waitFor(stream.socket, POLLIN, &deadline, true)) {
    case Wait::Ready: break;
    case Wait::TimedOut: return Fill::TimedOut;
    case Wait::Stopped: return Fill::Stopped;
    case Wait::Failed: return Fill::Failed;
    }
  }
  return Fill::Done;
}

// Fill::Stopped never reaches this, because callers return Stopped first; Failed falls into the
// default text.
const char *describe(Fill fill) {
  switch (fill) {
  case Fill::Closed: return "closed in the middle of a request";
  case Fill::TimedOut: return "request not complete within the request timeout";
  default: return "receive failed";
  }
}

} // namespace

RequestRead readRequest(RequestStream &stream, int requestTimeout, Request *request,
                       std::string *problem, Clock::time_point idleDeadline,
                       Clock::time_point wholeDeadline) {
  if (buffered(stream) == 0) {
    // With nothing buffered, both offsets go back to 0, so the whole buffer is free. The idle wait
    // has no request deadline of its own.
    stream.start = stream.end = 0;
    switch (waitFor(stream.socket, POLLIN, idleDeadline == kNoDeadline ? nullptr : &idleDeadline,
                    true)) {
    case Wait::Ready: break;
    case Wait::Stopped: return RequestRead::Stopped;
    case Wait::TimedOut: return RequestRead::Idle;
    default: *problem = "receive failed"; return RequestRead::Broken;
    }
  }
  // The request timeout starts only once a byte is ready, and is capped by wholeDeadline: a
  // 30-second timeout with the whole deadline 10 s away leaves 10 s.
  const Clock::time_point deadline =
      std::min(Clock::now() + std::chrono::seconds(requestTimeout), wholeDeadline);
  // The first byte decides between an orderly close and a broken request.
  Fill result = fill(stream, 1, deadline);
  if (result == Fill::Closed)
    return RequestRead::Closed;
  if (result == Fill::Done) // magic and length, the fields before the request id
    result = fill(stream, keldbc::offset::kRequestId, deadline);
  if (result == Fill::Stopped)
    return RequestRead::Stopped;
  if (result != Fill::Done) {
    *problem = describe(result);
    return RequestRead::Broken;
  }
  const std::uint8_t *head = stream.buffer + stream.start;
  const std::uint16_t magic = keldbc::loadBE16(head + keldbc::offset::kMagic);
  const std::uint16_t length = keldbc::loadBE16(head + keldbc::offset::kLength);
  if (magic != keldbc::kMagic) {
    *problem = "bad magic";
    return RequestRead::Broken;
  }
  if (length < keldbc::kMinRequestSize || length > keldbc::kMaxRequestSize) {
    *problem = "length " + std::to_string(length) + " out of range";
    return RequestRead::Broken;
  }
  // length counts the header too, because fill measures from start.
  result = fill(stream, length, deadline);
  if (result == Fill::Stopped)
    return RequestRead::Stopped;
  if (result != Fill::Done) {
    *problem = describe(result);
    return RequestRead::Broken;
  }
  std::uint8_t *bytes = request->bytes;
  // The request is copied out before the header is converted, and start moves past it. Bytes of
  // the next request stay buffered in wire form.
  std::memcpy(bytes, stream.buffer + stream.start, length);
  stream.start += length;
  keldbc::toHostForm(bytes, length);
  request->length = length;
  request->requestId = keldbc::headerField(bytes, keldbc::offset::kRequestId);
  request->opcode = keldbc::headerField(bytes, keldbc::offset::kOpcode);
  return RequestRead::Request;
}

bool sendBytes(int socket, const std::uint8_t *bytes, std::size_t size, int timeout) {
  // One deadline covers the whole reply, however many partial sends it takes.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout);
  std::size_t sent = 0;
  // Send first: a socket with room takes a reply without a wait.
  while (sent < size) {
    const ssize_t n = send(socket, bytes + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    // A send that takes zero bytes, or fails with anything but EAGAIN or EWOULDBLOCK, ends the
    // attempt.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
      return false;
    // A timeout, the server's stop and a poll failure all end the send with false.
    if (waitFor(socket, POLLOUT, &deadline, true) != Wait::Ready)
      return false;
  }
  return true;
}

} // namespace kelserver
