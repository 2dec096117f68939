// loopback.h - the listening side of TCP on 127.0.0.1, for peers that run
// inside a test program. One implementation file per system.
#ifndef KEL_TEST_LOOPBACK_H
#define KEL_TEST_LOOPBACK_H

#include <cstddef>
#include <cstdint>

namespace kel::test {

using Socket = std::uintptr_t;
constexpr Socket kNoSocket = ~Socket{0};

// Starts the sockets layer for the test program's own use.
void startTestSockets();

// Listens on 127.0.0.1 on a free even port from 1024 to 5000 (the ports the
// library accepts); stores the port. kNoSocket when none could be had.
Socket listenOnEvenPort(std::uint16_t *port);

// Listens on 127.0.0.1:port; kNoSocket when the port is taken.
Socket listenOnPort(std::uint16_t port);

// An even port from 1024 to 5000 on which nothing listens right now.
std::uint16_t unusedEvenPort();

// Whether port can be bound on 127.0.0.1 right now.
bool portIsFree(std::uint16_t port);

// Binds a socket to 127.0.0.1:port without listening; kNoSocket when the
// port is taken. While it is held, connections to the port are refused
// and no server started meanwhile can take it.
Socket bindOnPort(std::uint16_t port);

// bindOnPort on a free even port from 1024 to 5000; stores the port.
Socket holdEvenPort(std::uint16_t *port);

// Waits up to milliseconds for a connection; kNoSocket on time-out.
Socket acceptWithin(Socket listener, int milliseconds);

// Waits up to milliseconds for bytes to read; true when readable (which
// includes the peer having closed).
bool readableWithin(Socket socket, int milliseconds);

// Reads exactly count bytes, waiting at most milliseconds in all; false on
// close, error or time-out.
bool readExactly(Socket socket, void *bytes, std::size_t count, int milliseconds);

// Writes all count bytes; false when the connection has failed.
bool writeAll(Socket socket, const void *bytes, std::size_t count);

// One receive of at most count bytes, or one send: the byte count, 0 when
// the peer has closed (receive), negative on failure. Retried on EINTR.
long receiveSome(Socket socket, void *bytes, std::size_t count);
long sendSome(Socket socket, const void *bytes, std::size_t count);

void closeTestSocket(Socket socket);

// Closes so that the peer sees a reset rather than an orderly close.
void resetTestSocket(Socket socket);

} // namespace kel::test

#endif
