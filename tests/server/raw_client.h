// raw_client.h - a protocol-level client for tests: builds requests with the
// shared frame code, sends any bytes at all, and reads replies as they come.
#ifndef KELSERVER_TEST_RAW_CLIENT_H
#define KELSERVER_TEST_RAW_CLIENT_H

#include "wire_messages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelserver::test {

using kel::wire::Bytes;
using kel::wire::loginBody;
using kel::wire::numbersBody;
using kel::wire::textBody;

struct RawReply {
  std::uint16_t requestId = 0;
  std::uint16_t kind = 0;
  std::int32_t value = 0;
  Bytes message; // the whole reply in host form; value and payload big-endian

  // Bounded reading of the fields of message.
  keldbc::MessageReader reader() const {
    return keldbc::MessageReader(message.data(), message.size());
  }
  // The terminated text at offset, cut at the reply's end.
  std::string textAt(std::size_t offset) const;
  // Error replies: the SQLSTATE and the text.
  std::string sqlState() const;
  std::string text() const;
};

// The replies to one request: error replies, then the final one.
struct RawExchange {
  bool complete = false; // the final reply arrived
  std::vector<RawReply> errors;
  RawReply done;
};

class RawClient {
public:
  RawClient() = default;
  ~RawClient();
  RawClient(const RawClient &) = delete;
  RawClient &operator=(const RawClient &) = delete;

  // To 127.0.0.1, from the loopback address from when given (as
  // "127.0.0.2"), so a test can play clients of several addresses.
  bool connect(int port, const char *from = nullptr);
  void disconnect();

  // Sends bytes exactly as given.
  bool sendRaw(const Bytes &bytes);
  // Sends a request: opcode, then body from byte 8 (statement id and
  // payload, already big-endian), under the next request id.
  bool send(std::uint16_t opcode, const Bytes &body);
  // The bytes send would send, in wire form; takes the next request id.
  Bytes encode(std::uint16_t opcode, const Bytes &body);
  // Reads one reply within timeoutMs.
  bool receive(RawReply *reply, int timeoutMs = 5000);
  // send, then receive until the final reply, each reply within timeoutMs.
  RawExchange call(std::uint16_t opcode, const Bytes &body, int timeoutMs = 5000);
  // True when the server closes the connection within timeoutMs.
  bool closedByServer(int timeoutMs = 5000);

  std::uint16_t lastRequestId() const { return requestId_; }

private:
  int socket_ = -1;
  std::uint16_t requestId_ = 700;
};

// Connects client to 127.0.0.1:port and logs in as the test user to db1,
// creating it on first use; the exchange is incomplete when the connection
// or the login's replies fail.
RawExchange logInAsTester(RawClient &client, int port);

// A logged-in raw client's common steps.
std::int32_t createStatement(RawClient &client);
// timeoutMs: for each reply; raised for statements that are slow by design.
bool execDirect(RawClient &client, std::int32_t statement, const std::string &sql,
                int timeoutMs = 5000);

} // namespace kelserver::test

#endif
