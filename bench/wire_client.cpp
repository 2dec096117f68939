// wire_client.cpp - requests in wire form and a blocking exchange.
#include "wire_client.h"

#include "messages.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kel::bench {

using namespace keldbc;

Bytes wireMessage(std::uint16_t opcode, std::uint16_t requestId, const Bytes &body) {
  Bytes message(8 + body.size());
  std::copy(body.begin(), body.end(), message.begin() + 8);
  setHeaderField(message.data(), offset::kLength, static_cast<std::uint16_t>(message.size()));
  setHeaderField(message.data(), offset::kRequestId, requestId);
  setHeaderField(message.data(), offset::kOpcode, opcode);
  toWireForm(message.data());
  return message;
}

Bytes loginBody(const std::string &database, const std::string &user, const std::string &password) {
  const std::string location = "here";
  Bytes body = {0, 0}; // login flag, record mode
  for (const std::string *text : {&database, &location, &user, &password}) {
    body.insert(body.end(), text->begin(), text->end());
    body.push_back(0);
  }
  body.push_back(0); // the spare byte
  return body;
}

Bytes numbersBody(std::initializer_list<std::int32_t> numbers) {
  Bytes body;
  for (std::int32_t n : numbers) {
    std::uint8_t field[4];
    storeBE32(field, static_cast<std::uint32_t>(n));
    body.insert(body.end(), field, field + 4);
  }
  return body;
}

Bytes textBody(std::int32_t statementId, const std::string &text) {
  Bytes body = numbersBody({statementId});
  body.insert(body.end(), text.begin(), text.end());
  body.insert(body.end(), {0, 0, 0, 0});
  return body;
}

int connectLoopback(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

std::size_t replyLength(const std::uint8_t *bytes, std::size_t size) {
  return size < 4 ? 0 : loadBE16(bytes + offset::kLength);
}

bool isFinalReply(const std::uint8_t *wireReply) {
  std::uint8_t kind[2] = {wireReply[offset::kOpcode], wireReply[offset::kOpcode + 1]};
  scramble(kind, 2); // the kind is the first scrambled field
  return loadBE16(kind) == REPLY_DONE;
}

bool call(int socket, std::uint16_t opcode, const Bytes &body, std::int32_t *value,
          Bytes *payload) {
  thread_local std::uint16_t requestId = 0;
  const Bytes request = wireMessage(opcode, ++requestId, body);
  if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
    return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  Bytes buffer;
  std::uint8_t chunk[4096];
  for (;;) {
    const std::size_t length = replyLength(buffer.data(), buffer.size());
    if (length >= kMinReplySize && buffer.size() >= length) {
      if (isFinalReply(buffer.data())) {
        toHostForm(buffer.data(), length);
        *value = static_cast<std::int32_t>(loadBE32(buffer.data() + offset::kValue));
        if (payload != nullptr)
          payload->assign(buffer.begin() + kHeaderSize, buffer.begin() + static_cast<long>(length));
        return true;
      }
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(length));
      continue;
    }
    if (length != 0 && (length < kMinReplySize || length > kMaxReplySize))
      return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now()).count();
    pollfd entry{socket, POLLIN, 0};
    if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) != 1)
      return false;
    const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
    if (got <= 0)
      return false;
    buffer.insert(buffer.end(), chunk, chunk + got);
  }
}

} // namespace kel::bench
