// responder.cpp - the minimal server: whole requests in, one prebuilt final
// reply out, per opcode.
#include "responder.h"

#include "messages.h"
#include "sql_types.h"
#include "wire_messages.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kel::bench {

namespace {

using namespace keldbc;
using kel::wire::Bytes;

// Every reply is a REPLY_DONE with request id 0; serve copies in the real id before each send.
Bytes finalReply(std::int32_t value, const Bytes &payload) {
  return kel::wire::wireReply(REPLY_DONE, 0, value, payload);
}

// Wire-form replies by opcode; the request id is filled in per request (it
// travels in clear).
std::map<std::uint16_t, Bytes> replies(std::size_t textLength) {
  // The value is textLength 'v' characters plus a terminating 0; startResponder(20), for example,
  // gives a 21-byte VARCHAR text.
  Bytes text(textLength, 'v');
  text.push_back(0);
  const Bytes value = kel::wire::valuePayload(sqltype::kVarChar, text);
  ColumnDescription column;
  column.sqlType = sqltype::kVarChar;
  column.number1 = 20;
  column.code1 = 1;
  column.code2 = 1;
  column.name = "NAME";
  column.table = "T";
  column.typeName = "VARCHAR";
  const Bytes description = kel::wire::columnPayload(column);
  const Bytes cursor = kel::wire::cursorNamePayload("CUR1");
  std::map<std::uint16_t, Bytes> out;
  // These opcodes all answer 1 with an empty payload.
  for (std::uint16_t opcode : {DBC_CONNECT, DBC_DELETE_STM, DBC_CLOSE_CURSOR, DBC_SET_CURSOR_NAME,
                               DBC_PREPARE, DBC_EXECUTE, DBC_EXEC_DIRECT, DBC_BIND_PARAM,
                               DBC_CURSOR_NEXT, DBC_COL_COUNT})
    out[opcode] = finalReply(1, {});
  // 7 is the statement id that the memory bench then passes to every statement export.
  out[DBC_CREATE_STM] = finalReply(7, {});
  out[DBC_ROW_COUNT] = finalReply(42, {});
  out[DBC_GET_CURSOR_NAME] = finalReply(1, cursor);
  out[DBC_GET_COL_ATTR] = finalReply(1, description);
  out[DBC_GET_VALUE] = finalReply(1, value);
  return out;
}

// Loops even with MSG_WAITALL, because recv can still return short. A return of 0 (the peer
// closed) or an error gives false.
bool readFully(int s, std::uint8_t *at, std::size_t count) {
  while (count > 0) {
    const ssize_t got = ::recv(s, at, count, MSG_WAITALL);
    if (got <= 0)
      return false;
    at += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

// Runs on its own thread for each connection. It copies the shared map so it can write request ids
// into its replies without touching other threads' copies.
void serve(int s, const std::map<std::uint16_t, Bytes> *answers) {
  const int on = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  std::uint8_t request[kMaxRequestSize];
  std::map<std::uint16_t, Bytes> own = *answers;
  // The 4 bytes read first hold the length field; a length outside kMinRequestSize to
  // kMaxRequestSize, a short read or an unknown opcode closes the connection.
  while (readFully(s, request, 4)) {
    const std::size_t length = loadBE16(request + offset::kLength);
    if (length < kMinRequestSize || length > kMaxRequestSize || !readFully(s, request + 4, length - 4))
      break;
    // The header is converted before the opcode is read. The request id copied below is the same
    // in either form, since it travels in clear.
    toHostForm(request, length);
    const auto found = own.find(headerField(request, offset::kOpcode));
    if (found == own.end())
      break;
    Bytes &reply = found->second;
    std::memcpy(reply.data() + offset::kRequestId, request + offset::kRequestId, 2);
    if (::send(s, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size()))
      break;
  }
  ::close(s);
}

// Never returns. Failed accepts are retried, and the detached threads read answers, which lives
// until the child is killed.
[[noreturn]] void runChild(int listener, std::size_t textLength) {
  const std::map<std::uint16_t, Bytes> answers = replies(textLength);
  for (;;) {
    const int s = ::accept(listener, nullptr, nullptr);
    if (s < 0)
      continue;
    std::thread(serve, s, &answers).detach();
  }
}

} // namespace

// Binds the first free even port from 4000 to 5000 on loopback; the backlog of 1024 covers the
// 1000 connections of the memory bench. If no port binds or listen fails, the result has port 0
// and no child. After the fork, only the child keeps the listener.
Responder startResponder(std::size_t valueTextLength) {
  Responder r;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  for (std::uint16_t port = 4000; port <= 5000; port = static_cast<std::uint16_t>(port + 2)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0) {
      r.port = port;
      break;
    }
  }
  if (r.port == 0 || ::listen(listener, 1024) != 0) {
    ::close(listener);
    return r;
  }
  r.pid = ::fork();
  if (r.pid == 0)
    runChild(listener, valueTextLength);
  ::close(listener);
  return r;
}

// Kills the child with SIGKILL and reaps it. Setting pid to -1 afterwards makes a second call do
// nothing.
void stopResponder(Responder &responder) {
  if (responder.pid > 0) {
    ::kill(responder.pid, SIGKILL);
    ::waitpid(responder.pid, nullptr, 0);
  }
  responder.pid = -1;
}

} // namespace kel::bench
