// platform.h - the few operating-system services the client library uses.
//
// Everything that differs between Windows and POSIX lives behind these
// functions: socket start-up, TCP sockets, readiness waits, sleeping and a
// millisecond clock. One implementation file per system; the logic above
// never tests the platform itself.
#ifndef KELDBC_PLATFORM_H
#define KELDBC_PLATFORM_H

#include <cstddef>
#include <cstdint>

namespace keldbc::platform {

// A socket handle wide enough for both systems (SOCKET is pointer-sized on
// Windows, an int on POSIX). No socket is all bits set, as on Windows.
using Socket = std::uintptr_t;
constexpr Socket kInvalidSocket = ~Socket{0};

// Starts the sockets layer (Winsock 1.1 on Windows). True on success; POSIX
// needs no start-up and always succeeds.
bool startSockets();

// Releases the sockets layer once per successful start; nothing on POSIX.
void stopSockets();

// Closes an open socket; the result is not reported.
void closeSocket(Socket socket);

// Creates a TCP/IPv4 stream socket, or returns kInvalidSocket.
Socket createTcpSocket();

// Writes this computer's name, NUL-terminated, into name (size bytes).
bool localHostName(char *name, std::size_t size);

// Resolves host to its first IPv4 address, as four bytes in network order.
bool resolveIPv4(const char *host, std::uint8_t address[4]);

enum class ConnectResult { Connected, Refused, Failed };

// Connects *socket to address:port (port in host order). After a refusal
// *socket is ready for another attempt: where the system does not let a
// refused socket connect again, it has been closed and replaced by a fresh
// one (kInvalidSocket if none could be made, which the next attempt reports
// as Failed).
ConnectResult connectIPv4(Socket *socket, const std::uint8_t address[4],
                          std::uint16_t port);

enum class WaitResult { Ready, TimedOut, Failed };

// Waits up to seconds for socket to become writable or readable.
WaitResult waitWritable(Socket socket, std::int32_t seconds);
WaitResult waitReadable(Socket socket, std::int32_t seconds);

// One send of count bytes; the number sent, or -1. A peer that has gone
// gives -1 and never a signal.
long sendBytes(Socket socket, const void *bytes, std::size_t count);

// One receive of up to count bytes, leaving them in the socket when peek is
// set; the number received, 0 for an orderly close, or -1.
long receiveBytes(Socket socket, void *bytes, std::size_t count, bool peek);

// How many bytes are waiting to be read; false when the socket cannot say.
bool bytesWaiting(Socket socket, std::int32_t *count);

void sleepMilliseconds(std::int32_t milliseconds);

// A monotonic clock in milliseconds.
std::uint64_t clockMilliseconds();

} // namespace keldbc::platform

#endif
