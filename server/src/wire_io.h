// wire_io.h - whole requests in and whole replies out on a client socket.
//
// Requests are received in blocks into a per-connection buffer and taken
// out of it one at a time, so a request that arrives whole costs one wait
// and one receive, and a reply that the socket takes at once costs one send.
#ifndef KELSERVER_WIRE_IO_H
#define KELSERVER_WIRE_IO_H

#include "reply.h"
#include "request.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelserver {

enum class RequestRead {
  Request,  // a whole request, in host form
  Closed,   // the client closed the connection between requests
  Stopped,  // the server is stopping
  Idle,     // nothing came before the idle deadline
  Broken,   // the stream cannot go on: see problem
};

using WireClock = std::chrono::steady_clock;
constexpr WireClock::time_point kNoDeadline = WireClock::time_point::max();

// What one client has sent and the server has not yet taken as requests.
// Holds up to two largest requests, so the rest of a partly received request
// always fits behind its start.
struct RequestStream {
  explicit RequestStream(int socket_) : socket(socket_) {}

  int socket;
  std::size_t start = 0; // first byte not yet taken
  std::size_t end = 0;   // one past the last byte received
  // Left uninitialised: only bytes from start to end are ever read, and an
  // idle connection keeps only the pages its requests have touched.
  std::uint8_t buffer[2 * keldbc::kMaxRequestSize];
};

// Takes the next request from stream. Waits until idleDeadline (Idle after
// it) for its first byte, then up to requestTimeout seconds for the rest,
// and never beyond wholeDeadline (Broken after it). Checks magic and length
// (8 to 4096) from the first four bytes, before waiting for the body. On
// Broken, problem says why (bad magic, length, timeout, closed mid-request,
// error).
RequestRead readRequest(RequestStream &stream, int requestTimeout, Request *request,
                       std::string *problem, WireClock::time_point idleDeadline = kNoDeadline,
                       WireClock::time_point wholeDeadline = kNoDeadline);

// Sends size bytes whole within timeout seconds. False when the client is
// gone, does not take them in time, or the server stops meanwhile.
bool sendBytes(int socket, const std::uint8_t *bytes, std::size_t size, int timeout);

} // namespace kelserver

#endif
