// Host and port taken from a server string.
#include "platform.h"
#include "server_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace keldbc;

// Returns the machine's own name, which every case without a host part expects as its host; the
// buffer starts zeroed so a failed lookup still gives an empty, terminated string.
std::string localName() {
  char name[kHostNameSize] = {};
  EXPECT_TRUE(platform::localHostName(name, sizeof name));
  return name;
}

// Runs serverHost into an uncleared kHostNameSize buffer, so the expectation on its result is what
// makes the returned text meaningful.
std::string hostOf(const char *server) {
  char host[kHostNameSize];
  EXPECT_TRUE(serverHost(server, host));
  return host;
}

TEST(ServerString, HostAndPortOfEveryForm) {
  struct Case { const char *server; std::string host; std::int32_t port; };
  const std::string local = localName();
  // The text before the first colon is the host, and an empty host means the local name. With no
  // colon the port is 3050. Otherwise a leading signed decimal is read after any spaces, so
  // "4096abc" gives 4096, "x1" or a bare colon gives 0, and a second colon ends the number.
  const Case cases[] = {
      {nullptr, local, 3050},
      {"", local, 3050},
      {":", local, 0},
      {":4096", local, 4096},
      {"dbhost", "dbhost", 3050},
      {"dbhost:4096", "dbhost", 4096},
      {"dbhost:", "dbhost", 0},
      {"dbhost:4096abc", "dbhost", 4096},
      {"dbhost:  +4096", "dbhost", 4096},
      {"dbhost:-4096", "dbhost", -4096},
      {"dbhost:x1", "dbhost", 0},
      {"dbhost:99999999999999999999", "dbhost", 99999},
      {"dbhost:4096:5000", "dbhost", 4096},
  };
  for (const Case &k : cases) {
    // Streaming a null char pointer is undefined, so the label shows "(null)" instead.
    const char *shown = k.server ? k.server : "(null)";
    EXPECT_EQ(hostOf(k.server), k.host) << shown;
    EXPECT_EQ(serverPort(k.server), k.port) << shown;
  }
}

TEST(ServerString, HostIsCutAt255CharactersAndColonBeyondStillGivesPort) {
  const std::string longHost(300, 'h');
  // A 300-character host comes back as its first 255 characters, and a colon at position 260 still
  // supplies the port.
  EXPECT_EQ(hostOf(longHost.c_str()), std::string(255, 'h'));
  const std::string colonBeyond = std::string(260, 'h') + ":4096";
  EXPECT_EQ(hostOf(colonBeyond.c_str()), std::string(255, 'h'));
  EXPECT_EQ(serverPort(colonBeyond.c_str()), 4096);
}

// Only even values from 1024 through 5000 inclusive pass; the refused list holds odd, negative,
// zero, just-below, just-above and far-above values.
TEST(ServerString, OnlyEvenPortsFrom1024To5000AreValid) {
  for (std::int32_t port : {1024, 1026, 3050, 4096, 5000})
    EXPECT_TRUE(validServerPort(port)) << port;
  for (std::int32_t port : {0, -4096, 1022, 1025, 3051, 4999, 5002, 655359})
    EXPECT_FALSE(validServerPort(port)) << port;
}

} // namespace
