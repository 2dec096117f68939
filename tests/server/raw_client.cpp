// raw_client.cpp - requests out, replies in, over a plain loopback socket.
#include "raw_client.h"

#include "messages.h"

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
    if (got <= 0)
      return false;
    have += static_cast<std::size_t>(got);
  }
  return true;
}

void appendBE32(Bytes &bytes, std::int32_t value) {
  std::uint8_t field[4];
  keldbc::storeBE32(field, static_cast<std::uint32_t>(value));
  bytes.insert(bytes.end(), field, field + 4);
}

} // namespace

std::string RawReply::sqlState() const {
  if (message.size() < 18)
    return {};
  return std::string(reinterpret_cast<const char *>(message.data() + 12), 5);
}

std::string RawReply::text() const {
  if (message.size() <= 18)
    return {};
  const auto *start = reinterpret_cast<const char *>(message.data() + 18);
  return std::string(start, strnlen(start, message.size() - 18));
}

RawClient::~RawClient() { disconnect(); }

bool RawClient::connect(int port, const char *from) {
  disconnect();
  socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (from) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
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
  return ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(bytes.size());
}

bool RawClient::send(std::uint16_t opcode, const Bytes &body) {
  return sendRaw(encode(opcode, body));
}

Bytes RawClient::encode(std::uint16_t opcode, const Bytes &body) {
  Bytes message(8 + body.size());
  std::copy(body.begin(), body.end(), message.begin() + 8);
  ++requestId_;
  keldbc::setHeaderField(message.data(), keldbc::offset::kLength,
                         static_cast<std::uint16_t>(message.size()));
  keldbc::setHeaderField(message.data(), keldbc::offset::kRequestId, requestId_);
  keldbc::setHeaderField(message.data(), keldbc::offset::kOpcode, opcode);
  keldbc::toWireForm(message.data());
  return message;
}

bool RawClient::receive(RawReply *reply, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::uint8_t header[6];
  if (!readExactly(socket_, header, 6, deadline))
    return false;
  const std::uint16_t length = keldbc::loadBE16(header + 2);
  if (keldbc::loadBE16(header) != keldbc::kMagic || length < keldbc::kMinReplySize ||
      length > keldbc::kMaxReplySize)
    return false;
  reply->message.assign(header, header + 6);
  reply->message.resize(length);
  if (!readExactly(socket_, reply->message.data() + 6, length - 6u, deadline))
    return false;
  keldbc::toHostForm(reply->message.data(), length);
  reply->requestId = keldbc::headerField(reply->message.data(), keldbc::offset::kRequestId);
  reply->kind = keldbc::headerField(reply->message.data(), keldbc::offset::kOpcode);
  reply->value = static_cast<std::int32_t>(keldbc::loadBE32(reply->message.data() + 8));
  return true;
}

RawExchange RawClient::call(std::uint16_t opcode, const Bytes &body) {
  RawExchange exchange;
  if (!send(opcode, body))
    return exchange;
  // A bounded number of replies: no request has more than a few errors.
  for (int i = 0; i < 16; ++i) {
    RawReply reply;
    if (!receive(&reply))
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

Bytes loginBody(bool loginFlag, bool recordMode, const std::string &database,
                const std::string &location, const std::string &user, const std::string &password) {
  Bytes body = {static_cast<std::uint8_t>(loginFlag), static_cast<std::uint8_t>(recordMode)};
  for (const std::string *text : {&database, &location, &user, &password}) {
    body.insert(body.end(), text->begin(), text->end());
    body.push_back(0);
  }
  body.push_back(0); // the spare byte
  return body;
}

Bytes numbersBody(std::initializer_list<std::int32_t> numbers) {
  Bytes body;
  for (std::int32_t number : numbers)
    appendBE32(body, number);
  return body;
}

Bytes textBody(std::int32_t statementId, const std::string &text) {
  Bytes body = numbersBody({statementId});
  body.insert(body.end(), text.begin(), text.end());
  body.insert(body.end(), {0, 0, 0, 0}); // terminator and three spare bytes
  return body;
}

std::int32_t createStatement(RawClient &client) {
  const RawExchange exchange = client.call(keldbc::DBC_CREATE_STM, {});
  return exchange.complete ? exchange.done.value : 0;
}

bool execDirect(RawClient &client, std::int32_t statement, const std::string &sql) {
  const RawExchange exchange = client.call(keldbc::DBC_EXEC_DIRECT, textBody(statement, sql));
  return exchange.complete && exchange.done.value != 0 && exchange.errors.empty();
}

} // namespace kelserver::test
