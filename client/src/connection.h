// connection.h - the record behind a connection handle.
#ifndef KELDBC_CONNECTION_H
#define KELDBC_CONNECTION_H

#include "keldbc.h"
#include "platform.h"

#include <cstdint>

namespace keldbc {

constexpr int kMaxDatabaseName = 32;

// One per accepted login, on the heap; the handle is its address. It owns
// its socket but has no teardown of its own: whoever discards it calls
// closeSocket and then frees it.
struct Connection {
  platform::Socket socket;
  std::uint16_t requestCounter;
  std::int32_t recordMode;
  char databaseName[kMaxDatabaseName + 1];

  // Socket closed, request counter drawn from the runtime's generator seeded
  // with the calendar time in seconds (so records made within one second
  // start alike), recordMode 1, empty database name.
  Connection();

  // Closes the socket if one is open; a second call does nothing.
  void closeSocket();

  // Creates the socket and connects it to the server that server names
  // (host, host:port, :port, or null/empty for this computer on port 3050).
  // 1, or 0 with the error queued; the socket stays for the owner to close.
  int openSocket(const char *server);

  // Sends one request; on entry length, requestId and opcode are in host
  // order, value and payload in network order. Leaves the wire form in the
  // buffer. 1, or 0 with the error queued.
  int sendMessage(std::uint8_t *message);

  // Receives one whole reply into message (at least 1024 bytes): header in
  // host order, descrambled, value and payload still in network order.
  // 1, or 0 with the error queued and the buffer undefined.
  int receiveMessage(std::uint8_t *message);

  // Runs one request to its final reply in the same buffer, queuing the
  // server's error replies to it on the way. 1 with the final reply's value
  // in host order, or 0 with the channel's error queued.
  int exchange(std::uint8_t *message);
};

// The final reply's value once exchange has put it into host order.
std::int32_t finalValue(const std::uint8_t *reply);

// The Connection behind handle, or null after queuing "Invalid connection
// id" when the connection list does not hold it. Never dereferences an
// unlisted handle.
Connection *checkHandle(KelDBC_Handle handle);

} // namespace keldbc

#endif
