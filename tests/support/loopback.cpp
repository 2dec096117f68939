// loopback.cpp - what test listeners do the same on every system: choosing
// ports, and reading and writing whole runs of bytes.
#include "loopback.h"

#include <chrono>
#include <random>

namespace kel::test {

namespace {

// Random rather than sequential, so that test programs running side by side
// rarely try the same port.
std::uint16_t randomEvenPort() {
  // Seeded once per program. 1024 + 2*k for k from 0 to 1988 gives the even ports from 1024 (k =
  // 0) to 5000 (k = 1988).
  static std::mt19937 generator{std::random_device{}()};
  return static_cast<std::uint16_t>(1024 + 2 * std::uniform_int_distribution<int>(0, 1988)(generator));
}

constexpr int kPortAttempts = 200;

} // namespace

// Tries up to 200 random ports; *port is written only on success.
Socket listenOnEvenPort(std::uint16_t *port) {
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    const std::uint16_t candidate = randomEvenPort();
    const Socket s = listenOnPort(candidate);
    if (s != kNoSocket) {
      *port = candidate;
      return s;
    }
  }
  return kNoSocket;
}

// Like listenOnEvenPort, but only binds, so the port is held without accepting.
Socket holdEvenPort(std::uint16_t *port) {
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    const std::uint16_t candidate = randomEvenPort();
    const Socket s = bindOnPort(candidate);
    if (s != kNoSocket) {
      *port = candidate;
      return s;
    }
  }
  return kNoSocket;
}

// The port is released straight away, so it may be taken again before the caller uses it.
bool portIsFree(std::uint16_t port) {
  const Socket s = bindOnPort(port);
  if (s == kNoSocket)
    return false;
  closeTestSocket(s);
  return true;
}

// 0 when none of the 200 tries was free.
std::uint16_t unusedEvenPort() {
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    const std::uint16_t candidate = randomEvenPort();
    if (portIsFree(candidate))
      return candidate;
  }
  return 0;
}

// One deadline covers the whole read, so each wait gets only the time left: of 5000 ms, a first
// chunk after 3000 ms leaves 2000 ms for the rest. A receive of 0 means the peer closed.
bool readExactly(Socket s, void *bytes, std::size_t count, int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  auto *at = static_cast<char *>(bytes);
  while (count > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !readableWithin(s, static_cast<int>(left)))
      return false;
    const long got = receiveSome(s, at, count);
    if (got <= 0)
      return false;
    at += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

// Loops over partial sends, with no time limit.
bool writeAll(Socket s, const void *bytes, std::size_t count) {
  const auto *at = static_cast<const char *>(bytes);
  while (count > 0) {
    const long sent = sendSome(s, at, count);
    if (sent <= 0)
      return false;
    at += sent;
    count -= static_cast<std::size_t>(sent);
  }
  return true;
}

} // namespace kel::test
