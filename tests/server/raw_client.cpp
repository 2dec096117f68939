// raw_client.cpp - requests out, replies in, over a plain loopback socket.
#include "raw_client.h"

#include "server_process.h"


#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelserver::test {

namespace {

using Clock = std::chrono::steady_clock;

// Reads exactly count bytes before deadline.
bool readExactly(int socket, std::uint8_t *bytes, std::size_t count, Clock::time_point deadline) {
  // Each wait is bounded by the time left, and a poll that times out or fails loops back to the
  // deadline check.
  std::size_t have = 0;
  while (have < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return false;
    pollfd fd{socket, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) <= 0)
      continue;
    const ssize_t got = recv(socket, bytes + have, count - have, 0);
    // recv returns 0 when the peer has closed, so a short reply counts as failure and is not
    // waited for.
    if (got <= 0)
      return false;
    have += static_cast<std::size_t>(got);
  }
  return true;
}

} // namespace

std::string RawReply::sqlState() const {
  using keldbc::errorReply::kSqlState, keldbc::errorReply::kSqlStateLength;
  // Needs the code plus one more byte, so a reply too short for an error gives an empty string.
  if (!reader().has(kSqlState, kSqlStateLength + 1))
    return {};
  return std::string(reinterpret_cast<const char *>(message.data() + kSqlState), kSqlStateLength);
}

std::string RawReply::textAt(std::size_t offset) const {
  // A reply is never longer than kMaxReplySize, so this buffer can hold any text in it;
  // reader().text bounds the copy to the buffer.
  char text[keldbc::kMaxReplySize];
  reader().text(offset, text, sizeof text);
  return text;
}

std::string RawReply::text() const { return textAt(keldbc::errorReply::kMessage); }

RawClient::~RawClient() { disconnect(); }

bool RawClient::connect(int port, const char *from) {
  // Closing first lets one client reconnect, as the login test does with a fresh client per case.
  disconnect();
  socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (from) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    // When the source address cannot be parsed or bound, connect returns false and leaves the
    // socket open until disconnect.
    if (inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
        bind(socket_, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0)
      return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(socket_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

void RawClient::disconnect() {
  if (socket_ >= 0)
    close(socket_);
  socket_ = -1;
}

bool RawClient::sendRaw(const Bytes &bytes) {
  // MSG_NOSIGNAL stops a send to a closed connection from raising SIGPIPE, and a partial send
  // counts as failure.
  return ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(bytes.size());
}

bool RawClient::send(std::uint16_t opcode, const Bytes &body) {
  return sendRaw(encode(opcode, body));
}

Bytes RawClient::encode(std::uint16_t opcode, const Bytes &body) {
  // Pre-incremented from 700, so the first request carries id 701 and lastRequestId names the one
  // just encoded.
  return kel::wire::wireRequest(opcode, ++requestId_, body);
}

bool RawClient::receive(RawReply *reply, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  using namespace keldbc;
  // Only the bytes before offset::kScrambled are read first, enough to check the magic and length
  // before the rest is read.
  std::uint8_t clear[offset::kScrambled];
  if (!readExactly(socket_, clear, sizeof clear, deadline))
    return false;
  const std::uint16_t length = loadBE16(clear + offset::kLength);
  // A bad magic or a length outside the reply range ends the read before the buffer is sized from
  // that length.
  if (loadBE16(clear + offset::kMagic) != kMagic || length < kMinReplySize ||
      length > kMaxReplySize)
    return false;
  reply->message.assign(clear, clear + sizeof clear);
  reply->message.resize(length);
  if (!readExactly(socket_, reply->message.data() + sizeof clear, length - sizeof clear, deadline))
    return false;
  // The whole message is brought to host form only after every byte has arrived, and the header
  // fields are read afterwards.
  toHostForm(reply->message.data(), length);
  reply->requestId = headerField(reply->message.data(), offset::kRequestId);
  reply->kind = headerField(reply->message.data(), offset::kOpcode);
  reply->value = reply->reader().value();
  return true;
}

RawExchange RawClient::call(std::uint16_t opcode, const Bytes &body, int timeoutMs) {
  RawExchange exchange;
  if (!send(opcode, body))
    return exchange;
  // A bounded number of replies: no request has more than a few errors.
  for (int i = 0; i < 16; ++i) {
    RawReply reply;
    if (!receive(&reply, timeoutMs))
      return exchange;
    if (reply.kind == keldbc::REPLY_DONE) {
      exchange.done = reply;
      exchange.complete = true;
      return exchange;
    }
    exchange.errors.push_back(reply);
  }
  return exchange;
}

// Bytes that arrive instead are read and dropped; only end of stream or a reset counts as closed.
bool RawClient::closedByServer(int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::uint8_t byte;
  while (Clock::now() < deadline) {
    pollfd fd{socket_, POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0)
      continue;
    const ssize_t got = recv(socket_, &byte, 1, 0);
    if (got == 0 || (got < 0 && errno == ECONNRESET))
      return true;
  }
  return false;
}

RawExchange logInAsTester(RawClient &client, int port) {
  if (!client.connect(port))
    return {};
  // Asks to create db1 when missing, so whichever test logs in first creates it.
  return client.call(keldbc::DBC_CONNECT, loginBody(true, false, "db1", "here", kUser, kPassword));
}

std::int32_t createStatement(RawClient &client) {
  const RawExchange exchange = client.call(keldbc::DBC_CREATE_STM, {});
  // 0 on an incomplete exchange, the same as a refused creation.
  return exchange.complete ? exchange.done.value : 0;
}

bool execDirect(RawClient &client, std::int32_t statement, const std::string &sql,
                int timeoutMs) {
  const RawExchange exchange =
      client.call(keldbc::DBC_EXEC_DIRECT, textBody(statement, sql), timeoutMs);
  // Any error reply, even a warning such as 01004, makes the statement count as failed.
  return exchange.complete && exchange.done.value != 0 && exchange.errors.empty();
}

} // namespace kelserver::test
