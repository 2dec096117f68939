// loopback.cpp - choosing ports for test listeners; the same on every system.
#include "loopback.h"

#include <random>

namespace kel::test {

namespace {

// Random rather than sequential, so that test programs running side by side
// rarely try the same port.
std::uint16_t randomEvenPort() {
  static std::mt19937 generator{std::random_device{}()};
  return static_cast<std::uint16_t>(1024 + 2 * std::uniform_int_distribution<int>(0, 1988)(generator));
}

constexpr int kPortAttempts = 200;

} // namespace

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

std::uint16_t unusedEvenPort() {
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    const std::uint16_t candidate = randomEvenPort();
    if (portIsFree(candidate))
      return candidate;
  }
  return 0;
}

} // namespace kel::test
