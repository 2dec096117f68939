// fake_peer.h - a scripted server on 127.0.0.1 inside the test program.
//
// A FakePeer listens on a free even port. serve() gives it the script for
// the next connection: a list of steps run in order on the peer's own
// thread (receive a request, send a reply, send raw or partial bytes, pause,
// close). Every request it receives is recorded, decoded, for the test to
// inspect. A test reads like the exchange it checks:
//
//   peer.serve({receive(), error("42S02", "no such table", 7), done(0)});
//   EXPECT_EQ(KelDBC_ExecDirect(h, 5, "SELECT 1"), 0);
//   EXPECT_EQ(peer.request(0).opcode, DBC_EXEC_DIRECT);
#ifndef KEL_TEST_FAKE_PEER_H
#define KEL_TEST_FAKE_PEER_H

#include "loopback.h"
#include "wire_messages.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kel::test {

using Bytes = std::vector<std::uint8_t>;

// A request as the peer received it: header fields in host order, the
// rest descrambled, value and payload as they travelled.
struct ReceivedRequest {
  std::uint16_t magic = 0;
  std::uint16_t length = 0;
  std::uint16_t requestId = 0;
  std::uint16_t opcode = 0;
  Bytes bytes; // the whole Message, host form

  std::int32_t value() const { return int32At(keldbc::offset::kValue); }
  std::int32_t int32At(std::size_t offset) const;
  // The zero-terminated text at offset (cut at the Message's end).
  std::string text(std::size_t offset) const;
  // Bytes from offset to the end of the Message.
  Bytes from(std::size_t offset) const;
};

// What a step sees and changes.
struct PeerSession {
  Socket socket = kNoSocket;
  std::uint16_t lastRequestId = 0;
  std::function<void(const ReceivedRequest &)> record;
};

// One step; returns false to end the script (the connection is then held
// open until the client closes it or the peer is destroyed).
using Step = std::function<bool(PeerSession &)>;
using Script = std::vector<Step>;

using kel::wire::wireReply;

// ---- Steps ----------------------------------------------------------------
// Reads one whole request and records it (ends the script if none comes
// within 5 seconds).
Step receive();
// A reply of kind with value and payload, carrying the last request's id.
Step reply(std::uint16_t kind, std::int32_t value, const Bytes &payload = {});
// The same with a chosen request id.
Step replyWithId(std::uint16_t requestId, std::uint16_t kind, std::int32_t value,
                 const Bytes &payload = {});
// The final reply (REPLY_DONE).
Step done(std::int32_t value, const Bytes &payload = {});
// An error reply for the last request: native code, SQLSTATE, message.
Step error(const char *sqlState, const char *message, std::int32_t nativeCode);
// Bytes sent exactly as given.
Step raw(const Bytes &bytes);
// bytes sent in pieces of the given sizes (the rest in a last piece), with
// a pause between pieces.
Step pieces(const Bytes &bytes, std::initializer_list<std::size_t> sizes, int pauseMilliseconds);
Step pause(int milliseconds);
// Closes the connection in order, or with a reset.
Step closeConnection();
Step resetConnection();

// Receives a login request and accepts it.
Script acceptLogin();

// Concatenates scripts.
Script operator+(Script first, const Script &second);

class FakePeer {
public:
  // Listens on a free even port, or on the given one.
  FakePeer();
  explicit FakePeer(std::uint16_t port);
  ~FakePeer();
  FakePeer(const FakePeer &) = delete;
  FakePeer &operator=(const FakePeer &) = delete;

  // "127.0.0.1:port", the server string that reaches this peer.
  std::string server() const;
  std::uint16_t port() const { return port_; }

  // Accepts the next connection (within 5 s) and runs script on it, on the
  // peer's thread. Waits for any earlier script first.
  void serve(Script script);

  // Waits (at most 10 s) until the current script has ended and the client
  // has closed the connection.
  void finish();

  std::vector<ReceivedRequest> requests() const;
  ReceivedRequest request(std::size_t index) const;
  std::size_t requestCount() const;
  // Whether a client is waiting to be accepted, within milliseconds.
  bool connectionPending(int milliseconds) const { return readableWithin(listener_, milliseconds); }
  // Whether a connection was accepted by the last serve().
  bool accepted() const { return accepted_; }

private:
  void run(Script script);

  Socket listener_ = kNoSocket;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> accepted_{false};
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
};

} // namespace kel::test

#endif
