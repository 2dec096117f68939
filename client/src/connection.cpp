// connection.cpp - construction, closing and the handle check.
#include "connection.h"

#include "error_queue.h"
#include "library_state.h"

#include <cstdlib>
#include <ctime>

namespace keldbc {

Connection::Connection()
    : socket(platform::kInvalidSocket), requestCounter(0), recordMode(1),
      databaseName{} {
  // The shared generator is reseeded on every construction.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // The mask keeps the counter within 0 to 32767. For example, 0x1234ABCD gives 0x2BCD.
  requestCounter = static_cast<std::uint16_t>(std::rand() & 0x7FFF);
}

void Connection::closeSocket() {
  if (socket == platform::kInvalidSocket)
    return;
  platform::closeSocket(socket);
  socket = platform::kInvalidSocket;
}

Connection *checkHandle(KelDBC_Handle handle) {
  // The handle is matched as a value before any cast, so an unlisted address is never
  // dereferenced.
  if (library().connectionList.find(handle) < 0) {
    push(errors::kInvalidConnectionId);
    return nullptr;
  }
  return reinterpret_cast<Connection *>(handle);
}

} // namespace keldbc
