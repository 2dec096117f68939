// reply.cpp - building replies and putting them into wire form.
#include "reply.h"

#include <algorithm>
#include <cstring>

namespace kelserver {

namespace {

using namespace keldbc;

void finish(Reply *reply, std::uint16_t requestId, std::uint16_t kind, std::int32_t value) {
  setHeaderField(reply->bytes, offset::kLength, static_cast<std::uint16_t>(reply->length));
  setHeaderField(reply->bytes, offset::kRequestId, requestId);
  setHeaderField(reply->bytes, offset::kOpcode, kind);
  storeBE32(reply->bytes + offset::kValue, static_cast<std::uint32_t>(value));
  toWireForm(reply->bytes);
}

} // namespace

Reply errorReply(std::uint16_t requestId, const Failure &failure) {
  Reply reply;
  char state[6] = "S1000";
  std::memcpy(state, failure.sqlState.data(), std::min<std::size_t>(failure.sqlState.size(), 5));
  std::memcpy(reply.bytes + errorReply::kSqlState, state, 5);
  reply.bytes[errorReply::kSqlState + 5] = 0;
  const std::size_t room = kMaxReplySize - errorReply::kMessage - 1;
  std::size_t size = std::min(failure.message.size(), room);
  const void *nul = std::memchr(failure.message.data(), 0, size);
  if (nul)
    size = static_cast<std::size_t>(static_cast<const char *>(nul) - failure.message.data());
  std::memcpy(reply.bytes + errorReply::kMessage, failure.message.data(), size);
  reply.bytes[errorReply::kMessage + size] = 0;
  reply.length = errorReply::kMessage + size + 1;
  finish(&reply, requestId, REPLY_ERROR, failure.nativeCode);
  return reply;
}

Reply doneReply(std::uint16_t requestId, std::int32_t value, const std::uint8_t *payload,
                std::size_t payloadSize) {
  Reply reply;
  const std::size_t size = std::min(payloadSize, kMaxReplySize - kHeaderSize);
  if (size > 0)
    std::memcpy(reply.bytes + kHeaderSize, payload, size);
  reply.length = kHeaderSize + size;
  finish(&reply, requestId, REPLY_DONE, value);
  return reply;
}

} // namespace kelserver
