// client_reply_fuzzer.cpp - arbitrary server replies to every export.
//
// Input: byte 0 holds flags (bit 0: errors go to a callback, not the queue;
// bit 1: log in with KelDBC_Connect over TCP instead of starting from a
// listed connection on a socket pair; bits 2-3: one to four exports),
// bytes 1 to 4 choose the exports, the rest is the reply stream
// (frame_stream.h), all of it waiting before the first call and followed by
// the server's orderly close. The exports run one after another on the one
// connection, so later ones read what earlier ones left.
//
// Whatever comes back is checked against the documented results; the
// sanitizers watch the memory.
#include "client_checks.h"
#include "connection.h"
#include "messages.h"
#include "keldbc.h"
#include "library_state.h"
#include "loopback.h"
#include "frame_stream.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace kel::fuzz;
namespace test = kel::test;

namespace {

constexpr std::size_t kControlBytes = 5;
constexpr int kPeerWaitMs = 5000;

struct Input {
  bool callback;
  bool tcpLogin;
  int calls;
  const std::uint8_t *exports;
  const std::uint8_t *stream;
  std::size_t streamSize;
};

Input parse(const std::uint8_t *data, std::size_t size) {
  return {(data[0] & 1) != 0, (data[0] & 2) != 0, 1 + ((data[0] >> 2) & 3), data + 1,
          data + kControlBytes, size - kControlBytes};
}

void runExports(KelDBC_Handle handle, const Input &input) {
  for (int i = 0; i < input.calls; ++i) {
    runExport(handle, input.exports[i]);
    drainErrors();
  }
}

// A connection listed as KelDBC_Connect would list it, its socket one end of
// a socket pair whose other end already holds the whole stream. The request
// counter is set so that the first request carries id 0.
void runOnSocketPair(const Input &input) {
  int ends[2];
  check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
  const std::vector<std::uint8_t> wire = wireStream(input.stream, input.streamSize, 0, kReplies);
  check(test::writeAll(static_cast<test::Socket>(ends[1]), wire.data(), wire.size()));
  ::shutdown(ends[1], SHUT_WR);

  auto *connection = new (std::nothrow) keldbc::Connection;
  check(connection != nullptr);
  connection->socket = static_cast<keldbc::platform::Socket>(ends[0]);
  connection->requestCounter = 0xFFFF;
  check(keldbc::library().connectionList.append(connection));
  const auto handle = reinterpret_cast<KelDBC_Handle>(connection);
  runExports(handle, input);
  check(KelDBC_Disconnect(handle) == 1);
  ::close(ends[1]);
}

struct Listener {
  test::Socket socket = test::kNoSocket;
  std::uint16_t port = 0;
};

// One listener for the whole run, on a free even port of 127.0.0.1.
const Listener &listener() {
  static const Listener one = [] {
    Listener l;
    l.socket = test::listenOnEvenPort(&l.port);
    return l;
  }();
  check(one.socket != test::kNoSocket);
  return one;
}

// The server's side of a TCP login: reads the login request, answers with the
// stream (request ids counted from the login's), closes its sending half and
// drains whatever the client sends until it closes.
void servePeer(const Input &input) {
  const test::Socket s = test::acceptWithin(listener().socket, kPeerWaitMs);
  if (s == test::kNoSocket)
    return;
  std::uint8_t request[keldbc::kMaxRequestSize];
  constexpr std::size_t kClear = keldbc::offset::kScrambled; // the header's clear part
  if (test::readExactly(s, request, kClear, kPeerWaitMs)) {
    const std::size_t length = keldbc::loadBE16(request + keldbc::offset::kLength);
    const std::uint16_t id = keldbc::loadBE16(request + keldbc::offset::kRequestId);
    if (length > kClear && length <= sizeof request &&
        test::readExactly(s, request + kClear, length - kClear, kPeerWaitMs)) {
      const std::vector<std::uint8_t> wire = wireStream(input.stream, input.streamSize, id, kReplies);
      test::writeAll(s, wire.data(), wire.size());
      ::shutdown(static_cast<int>(s), SHUT_WR);
      char sink[4096];
      while (test::readableWithin(s, kPeerWaitMs) &&
             ::recv(static_cast<int>(s), sink, sizeof sink, 0) > 0) {
      }
    }
  }
  test::closeTestSocket(s);
}

void runAfterLogin(const Input &input) {
  const std::string server = "127.0.0.1:" + std::to_string(listener().port);
  std::thread peer(servePeer, input);
  KelDBC_Handle handle = KelDBC_Connect(server.c_str(), 1, "DB1", "here", "u", "pw", 0);
  drainErrors();
  if (handle != nullptr) {
    runExports(handle, input);
    check(KelDBC_Disconnect(handle) == 1);
  }
  peer.join();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < kControlBytes)
    return 0;
  const Input input = parse(data, size);
  check(KelDBC_Init(input.callback ? onError : nullptr) == 1);
  KelDBC_SetTimeout(1, 1, 1);
  if (input.tcpLogin)
    runAfterLogin(input);
  else
    runOnSocketPair(input);
  check(keldbc::library().connectionList.count == 0);
  return 0;
}
