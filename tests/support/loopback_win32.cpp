// loopback_win32.cpp - test listeners on Windows.
#include "loopback.h"

#include <winsock2.h>
#include <windows.h>

namespace kel::test {

namespace {

SOCKET handle(Socket s) { return static_cast<SOCKET>(s); }

// Windows ignores select's first argument. Milliseconds are split for timeval: 2500 gives 2 s and
// 500000 µs.
bool waitReadable(Socket s, int milliseconds) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(handle(s), &set);
  timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
  return ::select(0, &set, nullptr, nullptr, &limit) > 0;
}

bool bindLoopback(SOCKET s, std::uint16_t port) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = ::htons(port);
  at.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  return ::bind(s, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0;
}

} // namespace

// Asks Winsock for version 2.2. Winsock counts start-ups, so calling this again is allowed.
void startTestSockets() {
  WSADATA info;
  ::WSAStartup(0x0202, &info);
}

// Starts Winsock itself, so callers need not call startTestSockets first.
Socket listenOnPort(std::uint16_t port) {
  startTestSockets();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (bindLoopback(s, port) && ::listen(s, 16) == 0)
    return static_cast<Socket>(s);
  ::closesocket(s);
  return kNoSocket;
}

Socket bindOnPort(std::uint16_t port) {
  startTestSockets();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (bindLoopback(s, port))
    return static_cast<Socket>(s);
  ::closesocket(s);
  return kNoSocket;
}

Socket acceptWithin(Socket listener, int milliseconds) {
  if (!waitReadable(listener, milliseconds))
    return kNoSocket;
  const SOCKET s = ::accept(handle(listener), nullptr, nullptr);
  return s == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(s);
}

bool readableWithin(Socket s, int milliseconds) { return waitReadable(s, milliseconds); }

// The count is passed as int, as Winsock takes it; there is no EINTR retry here.
long receiveSome(Socket s, void *bytes, std::size_t count) {
  return ::recv(handle(s), static_cast<char *>(bytes), static_cast<int>(count), 0);
}

long sendSome(Socket s, const void *bytes, std::size_t count) {
  return ::send(handle(s), static_cast<const char *>(bytes), static_cast<int>(count), 0);
}

void closeTestSocket(Socket s) { ::closesocket(handle(s)); }

// A linger of zero makes closesocket reset the connection instead of closing it in order.
void resetTestSocket(Socket s) {
  linger hard{1, 0};
  ::setsockopt(handle(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&hard), sizeof hard);
  ::closesocket(handle(s));
}

} // namespace kel::test
