// server_string.h - reading a server string: "host", "host:port", ":port",
// or nothing, for this computer on the default port.
#ifndef KELDBC_SERVER_STRING_H
#define KELDBC_SERVER_STRING_H

#include <cstddef>
#include <cstdint>

namespace keldbc {

constexpr std::int32_t kDefaultServerPort = 3050;
constexpr std::size_t kHostNameSize = 256;

// Puts the host part into host (kHostNameSize bytes, zero-filled first): the
// first 255 characters of server cut at their first ':', or this computer's
// name when server is null, empty or starts with ':'. False only when that
// name cannot be had.
bool serverHost(const char *server, char *host);

// The decimal number right after the first ':' of server (leading white
// space skipped, an optional sign, digits up to the first other character;
// no digits give 0), or the default port when server has no ':'.
std::int32_t serverPort(const char *server);

// Whether port is one the server can listen on: even, 1024 to 5000.
bool validServerPort(std::int32_t port);

} // namespace keldbc

#endif
