// exchange.cpp - one request and its replies on a Connection.
#include "connection.h"
#include "error_queue.h"
#include "messages.h"

#include <cstring>

namespace keldbc {

namespace {

// Hands an error reply to push. The SQLSTATE is the whole zero-terminated
// text at its offset, normally five characters ended by the zero byte just
// before the message; one of another length is handed over as it is, so
// that push drops it (or the ErrorCallback sees it whole) rather than
// queueing a cut one. Both texts are read within the reply only: a reply
// too short to hold them, or whose texts are not terminated within it,
// gives texts cut at the reply's end.
void pushErrorReply(const std::uint8_t *reply) {
  const MessageReader reader(reply);
  char sqlState[kMaxReplySize];
  char message[kMaxReplySize];
  reader.text(errorReply::kSqlState, sqlState, sizeof sqlState);
  reader.text(errorReply::kMessage, message, sizeof message);
  push(sqlState, message, reader.value());
}

// Stores value into a reply's value field in host order.
void storeValue(std::uint8_t *reply, std::int32_t value) {
  std::memcpy(reply + offset::kValue, &value, sizeof value);
}

} // namespace

std::int32_t finalValue(const std::uint8_t *reply) {
  std::int32_t value;
  std::memcpy(&value, reply + offset::kValue, sizeof value);
  return value;
}

int Connection::exchange(std::uint8_t *message) {
  const std::uint16_t requestId = ++requestCounter;
  setHeaderField(message, offset::kRequestId, requestId);
  if (!sendMessage(message))
    return 0;
  for (;;) {
    if (!receiveMessage(message))
      return 0;
    const std::uint16_t kind = headerField(message, offset::kOpcode);
    if (kind == REPLY_ERROR && headerField(message, offset::kRequestId) == requestId)
      pushErrorReply(message);
    if (kind == REPLY_DONE) {
      storeValue(message, MessageReader(message).value());
      return 1;
    }
  }
}

} // namespace keldbc
