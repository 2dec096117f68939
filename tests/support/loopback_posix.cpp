// loopback_posix.cpp - test listeners on POSIX.
#include "loopback.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kel::test {

namespace {

int fd(Socket s) { return static_cast<int>(s); }

// poll is restarted on EINTR, each time with the full timeout. A result of 0 is a time-out and
// counts as not ready.
bool waitFor(Socket s, short events, int milliseconds) {
  pollfd entry{fd(s), events, 0};
  int rc;
  do {
    rc = ::poll(&entry, 1, milliseconds);
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

bool bindLoopback(int s, std::uint16_t port) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::bind(s, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0;
}

} // namespace

// POSIX sockets need no start-up.
void startTestSockets() {}

// SO_REUSEADDR lets a port still in TIME_WAIT from an earlier test be listened on again. The
// backlog is 16, and the socket is closed when binding or listening fails.
Socket listenOnPort(std::uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bindLoopback(s, port) && ::listen(s, 16) == 0)
    return static_cast<Socket>(s);
  ::close(s);
  return kNoSocket;
}

// Without listen, connections to the port are refused while it stays bound.
Socket bindOnPort(std::uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (bindLoopback(s, port))
    return static_cast<Socket>(s);
  ::close(s);
  return kNoSocket;
}

Socket acceptWithin(Socket listener, int milliseconds) {
  if (!waitFor(listener, POLLIN, milliseconds))
    return kNoSocket;
  const int s = ::accept(fd(listener), nullptr, nullptr);
  return s < 0 ? kNoSocket : static_cast<Socket>(s);
}

bool readableWithin(Socket s, int milliseconds) { return waitFor(s, POLLIN, milliseconds); }

long receiveSome(Socket s, void *bytes, std::size_t count) {
  ssize_t got;
  do {
    got = ::recv(fd(s), bytes, count, 0);
  } while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

// MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE.
long sendSome(Socket s, const void *bytes, std::size_t count) {
  ssize_t sent;
  do {
    sent = ::send(fd(s), bytes, count, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return static_cast<long>(sent);
}

void closeTestSocket(Socket s) { ::close(fd(s)); }

// SO_LINGER on with a zero timeout makes close discard unsent data and send a reset.
void resetTestSocket(Socket s) {
  linger hard{1, 0};
  ::setsockopt(fd(s), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(fd(s));
}

} // namespace kel::test
