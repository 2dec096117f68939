// wire_io.h - whole requests in and whole replies out on a client socket.
#ifndef KELSERVER_WIRE_IO_H
#define KELSERVER_WIRE_IO_H

#include "reply.h"
#include "request.h"

#include <string>

namespace kelserver {

enum class ReadResult {
  Request,  // a whole request, in host form
  Closed,   // the client closed the connection between requests
  Stopped,  // the server is stopping
  Broken,   // the stream cannot go on: see problem
};

// Waits without limit for the next request's first byte, then up to
// requestTimeout seconds for the rest. Checks magic and length (8 to 4096)
// from the first four bytes, before waiting for the body. On Broken,
// problem says why (bad magic, length, timeout, closed mid-request, error).
ReadResult readRequest(int socket, int requestTimeout, Request *request, std::string *problem);

// Sends size bytes whole within timeout seconds. False when the client is
// gone or does not take them in time.
bool sendBytes(int socket, const std::uint8_t *bytes, std::size_t size, int timeout);

} // namespace kelserver

#endif
