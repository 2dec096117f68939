// wire_client.h - the protocol spoken directly on a socket, for load that
// the library (one caller at a time) cannot make: many connections driven
// from one thread.
#ifndef KEL_BENCH_WIRE_CLIENT_H
#define KEL_BENCH_WIRE_CLIENT_H

#include "wire_messages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kel::bench {

using namespace kel::wire; // requests and replies as byte vectors

// The login of the load's clients: no flags, location "here".
Bytes loginBody(const std::string &database, const std::string &user, const std::string &password);

// A blocking connection to 127.0.0.1:port; -1 on failure.
int connectLoopback(int port);

// Sends a request and reads its replies (within 10 s) up to the final one.
// False when the connection fails; value is the final reply's, and payload
// (when given) its bytes from offset 12 on.
bool call(int socket, std::uint16_t opcode, const Bytes &body, std::int32_t *value,
          Bytes *payload = nullptr);

} // namespace kel::bench

#endif
