// platform_posix.cpp - POSIX implementation of the platform layer.
#include "platform.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace keldbc::platform {

namespace {

int fd(Socket socket) { return static_cast<int>(socket); }

// poll, not select: a descriptor at or above FD_SETSIZE is legal here.
WaitResult waitFor(Socket socket, short events, std::int32_t seconds) {
  using Clock = std::chrono::steady_clock;
  constexpr long long kSliceMs = 3600LL * 1000; // any slice fits poll's int
  pollfd entry{fd(socket), events, 0};
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  // The first slice is the whole timeout, up to an hour; the clock is read
  // again only when a wait is interrupted or a slice runs out.
  long long left = std::max<long long>(seconds, 0) * 1000;
  for (;;) {
    const int slice = static_cast<int>(std::min(left, kSliceMs));
    const int rc = ::poll(&entry, 1, slice);
    if (rc > 0)
      return (entry.revents & POLLNVAL) ? WaitResult::Failed : WaitResult::Ready;
    if (rc < 0 && errno != EINTR)
      return WaitResult::Failed;
    if (rc == 0 && left <= slice)
      return WaitResult::TimedOut;
    left = std::max<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count(), 0);
  }
}

} // namespace

bool startSockets() { return true; }

void stopSockets() {}

void closeSocket(Socket socket) { ::close(fd(socket)); }

Socket createTcpSocket() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  return s < 0 ? kInvalidSocket : static_cast<Socket>(s);
}

bool localHostName(char *name, std::size_t size) {
  return ::gethostname(name, size) == 0;
}

bool resolveIPv4(const char *host, std::uint8_t address[4]) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
    return false;
  const auto *in = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
  std::memcpy(address, &in->sin_addr, 4);
  ::freeaddrinfo(found);
  return true;
}

// Linux lets a refused socket connect again, so it is kept.
ConnectResult connectIPv4(Socket *socket, const std::uint8_t address[4],
                          std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  std::memcpy(&to.sin_addr, address, 4);
  if (::connect(fd(*socket), reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0)
    return ConnectResult::Connected;
  int error = errno;
  if (error == EINTR) {
    // An interrupted connect goes on in the background; connecting again
    // would only fail with EALREADY. Wait for it as long as it would have
    // blocked, then take its outcome.
    pollfd entry{fd(*socket), POLLOUT, 0};
    int rc;
    do {
      rc = ::poll(&entry, 1, -1);
    } while (rc < 0 && errno == EINTR);
    socklen_t size = sizeof error;
    if (rc < 0 || ::getsockopt(fd(*socket), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
      return ConnectResult::Failed;
    if (error == 0)
      return ConnectResult::Connected;
  }
  return error == ECONNREFUSED ? ConnectResult::Refused : ConnectResult::Failed;
}

WaitResult waitWritable(Socket socket, std::int32_t seconds) {
  return waitFor(socket, POLLOUT, seconds);
}

WaitResult waitReadable(Socket socket, std::int32_t seconds) {
  return waitFor(socket, POLLIN, seconds);
}

long sendBytes(Socket socket, const void *bytes, std::size_t count) {
  ssize_t sent;
  do {
    sent = ::send(fd(socket), bytes, count, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return static_cast<long>(sent);
}

long receiveBytes(Socket socket, void *bytes, std::size_t count, bool peek) {
  ssize_t got;
  do {
    got = ::recv(fd(socket), bytes, count, peek ? MSG_PEEK : 0);
  } while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

bool bytesWaiting(Socket socket, std::int32_t *count) {
  int waiting = 0;
  if (::ioctl(fd(socket), FIONREAD, &waiting) != 0)
    return false;
  *count = waiting;
  return true;
}

void sleepMilliseconds(std::int32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint64_t clockMilliseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

} // namespace keldbc::platform
