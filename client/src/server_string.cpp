// server_string.cpp - host and port from a server string.
#include "server_string.h"

#include "platform.h"

#include <cctype>
#include <cstring>

namespace keldbc {

bool serverHost(const char *server, char *host) {
  std::memset(host, 0, kHostNameSize);
  if (server == nullptr || server[0] == '\0' || server[0] == ':') {
    if (!platform::localHostName(host, kHostNameSize))
      return false;
    host[kHostNameSize - 1] = '\0';
    return true;
  }
  std::strncpy(host, server, kHostNameSize - 1);
  if (char *colon = std::strchr(host, ':'))
    *colon = '\0';
  return true;
}

std::int32_t serverPort(const char *server) {
  const char *colon = server != nullptr ? std::strchr(server, ':') : nullptr;
  if (colon == nullptr)
    return kDefaultServerPort;
  const char *p = colon + 1;
  while (std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  // Digits past the largest port are read but no longer added: the number
  // is invalid either way, and the sum cannot overflow.
  std::int32_t port = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    if (port <= 65535)
      port = port * 10 + (*p - '0');
  return negative ? -port : port;
}

bool validServerPort(std::int32_t port) {
  return port >= 1024 && port <= 5000 && port % 2 == 0;
}

} // namespace keldbc
