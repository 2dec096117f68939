// fake_peer.cpp - the scripted loopback server of the client tests. It
// frames and scrambles with the library's own frame code.
#include "fake_peer.h"

#include "messages.h"

#include <chrono>
#include <cstring>

namespace kel::test {

namespace {

using namespace keldbc;

// The limit on each receive step and on waiting for the client to connect.
constexpr int kStepTimeoutMs = 5000;

// Writes the whole frame; a false result ends the script.
bool send(PeerSession &session, const Bytes &bytes) {
  return writeAll(session.socket, bytes.data(), bytes.size());
}

} // namespace

// Reads a big-endian 32-bit value. An offset whose four bytes would run past the Message gives 0:
// for example, offset 8 on a 10-byte Message.
std::int32_t ReceivedRequest::int32At(std::size_t offset) const {
  if (offset + 4 > bytes.size())
    return 0;
  return static_cast<std::int32_t>(loadBE32(bytes.data() + offset));
}

// Stops at the first zero byte or at the Message's end, whichever comes first; an offset past the
// end gives an empty string.
std::string ReceivedRequest::text(std::size_t offset) const {
  std::string out;
  for (std::size_t i = offset; i < bytes.size() && bytes[i] != 0; ++i)
    out.push_back(static_cast<char>(bytes[i]));
  return out;
}

// An offset at or past the end gives empty bytes rather than an invalid range.
Bytes ReceivedRequest::from(std::size_t offset) const {
  return offset < bytes.size() ? Bytes(bytes.begin() + static_cast<long>(offset), bytes.end())
                               : Bytes{};
}

// Reads the six-byte head first to learn the total length, then exactly the rest, so that each
// step takes one Message. A length of 20 reads 14 more bytes; a length of 6 or less reads nothing
// more. The header fields are taken only after toHostForm has converted the whole buffer, and the
// opcode only when the Message has at least 8 bytes. lastRequestId is kept so that later reply
// steps can echo it.
Step receive() {
  return [](PeerSession &session) {
    std::uint8_t head[6];
    if (!readExactly(session.socket, head, sizeof head, kStepTimeoutMs))
      return false;
    const std::uint16_t length = loadBE16(head + offset::kLength);
    ReceivedRequest request;
    request.bytes.assign(head, head + sizeof head);
    if (length > sizeof head) {
      request.bytes.resize(length);
      if (!readExactly(session.socket, request.bytes.data() + sizeof head, length - sizeof head,
                       kStepTimeoutMs))
        return false;
    }
    toHostForm(request.bytes.data(), request.bytes.size());
    request.magic = headerField(request.bytes.data(), offset::kMagic);
    request.length = headerField(request.bytes.data(), offset::kLength);
    request.requestId = headerField(request.bytes.data(), offset::kRequestId);
    request.opcode = request.bytes.size() >= 8 ? headerField(request.bytes.data(), offset::kOpcode) : 0;
    session.lastRequestId = request.requestId;
    session.record(request);
    return true;
  };
}

// The request id is read when the step runs, not when the script is built, so it matches the
// request received just before.
Step reply(std::uint16_t kind, std::int32_t value, const Bytes &payload) {
  return [=](PeerSession &session) {
    return send(session, wireReply(kind, session.lastRequestId, value, payload));
  };
}

// Lets a test send a reply whose id belongs to no request, or to an earlier one.
Step replyWithId(std::uint16_t requestId, std::uint16_t kind, std::int32_t value,
                 const Bytes &payload) {
  return [=](PeerSession &session) { return send(session, wireReply(kind, requestId, value, payload)); };
}

Step done(std::int32_t value, const Bytes &payload) { return reply(REPLY_DONE, value, payload); }

// The payload is the SQLSTATE padded with zeros to 6 bytes, then the message and one zero. For
// example, "42S02" gives 5 bytes plus 1 zero before the text. The native code travels in the value
// field.
Step error(const char *sqlState, const char *message, std::int32_t nativeCode) {
  Bytes payload(sqlState, sqlState + std::strlen(sqlState));
  payload.resize(6, 0);
  payload.insert(payload.end(), message, message + std::strlen(message));
  payload.push_back(0);
  return reply(REPLY_ERROR, nativeCode, payload);
}

Step raw(const Bytes &bytes) {
  return [=](PeerSession &session) { return send(session, bytes); };
}

// The sizes are copied because the list's storage ends with the call, while the step runs later.
// For example, 10 bytes with sizes {3, 4} send 3, pause, send 4, pause, then send the last 3. The
// sizes must not add up to more than the bytes.
Step pieces(const Bytes &bytes, std::initializer_list<std::size_t> sizes, int pauseMilliseconds) {
  std::vector<std::size_t> cuts(sizes);
  return [=](PeerSession &session) {
    std::size_t at = 0;
    for (std::size_t size : cuts) {
      if (!writeAll(session.socket, bytes.data() + at, size))
        return false;
      at += size;
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
    }
    return writeAll(session.socket, bytes.data() + at, bytes.size() - at);
  };
}

// Always returns true, so the script goes on.
Step pause(int milliseconds) {
  return [=](PeerSession &) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return true;
  };
}

// Returns false to end the script. Setting kNoSocket makes run() skip the hold and the second
// close.
Step closeConnection() {
  return [](PeerSession &session) {
    closeTestSocket(session.socket);
    session.socket = kNoSocket;
    return false;
  };
}

// The same as closeConnection, but the client sees a reset.
Step resetConnection() {
  return [](PeerSession &session) {
    resetTestSocket(session.socket);
    session.socket = kNoSocket;
    return false;
  };
}

Script acceptLogin() { return {receive(), done(1)}; }

// first is taken by value, so the result is built in that copy.
Script operator+(Script first, const Script &second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The listener stays kNoSocket when no port could be had.
FakePeer::FakePeer() { listener_ = listenOnEvenPort(&port_); }

FakePeer::FakePeer(std::uint16_t port) : listener_(listenOnPort(port)), port_(port) {}

// stopping_ ends the hold loop within one 50 ms poll, so the join does not wait out the full 10
// seconds.
FakePeer::~FakePeer() {
  stopping_ = true;
  if (thread_.joinable())
    thread_.join();
  if (listener_ != kNoSocket)
    closeTestSocket(listener_);
}

std::string FakePeer::server() const { return "127.0.0.1:" + std::to_string(port_); }

// Joining any earlier thread first keeps at most one script thread, and only then is thread_
// assigned.
void FakePeer::serve(Script script) {
  finish();
  accepted_ = false;
  thread_ = std::thread([this, s = std::move(script)]() mutable { run(std::move(s)); });
}

void FakePeer::finish() {
  if (thread_.joinable())
    thread_.join();
}

// Requests are recorded under the mutex because the test thread reads them while this thread runs.
// When no client connects within 5 s, accepted_ stays false.
void FakePeer::run(Script script) {
  PeerSession session;
  session.record = [this](const ReceivedRequest &r) {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(r);
  };
  session.socket = acceptWithin(listener_, kStepTimeoutMs);
  if (session.socket == kNoSocket)
    return;
  accepted_ = true;
  for (Step &step : script)
    if (!step(session))
      break;
  // A close or reset step has already given up the socket.
  if (session.socket == kNoSocket)
    return;
  // Hold the connection until the client closes it (or sends more, which
  // nobody answers) or the peer is stopped; at most 10 seconds.
  for (int waited = 0; waited < 10000 && !stopping_; waited += 50) {
    // A client that closes makes the socket readable and the one-byte read fail, which ends the
    // wait. Bytes it sends are read and dropped.
    if (readableWithin(session.socket, 50)) {
      char sink[512];
      if (!readExactly(session.socket, sink, 1, 50))
        break;
    }
  }
  closeTestSocket(session.socket);
}

// Returns a copy taken under the lock.
std::vector<ReceivedRequest> FakePeer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// An index past the end gives a zeroed ReceivedRequest instead of failing.
ReceivedRequest FakePeer::request(std::size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return index < requests_.size() ? requests_[index] : ReceivedRequest{};
}

std::size_t FakePeer::requestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

} // namespace kel::test
