// reply.cpp - building replies and putting them into wire form.
#include "reply.h"

#include <algorithm>
#include <cstring>

namespace kelserver {

namespace {

using namespace keldbc;

// Writes the header only after the payload is built, since the length field comes from
// reply->length, which the builders set. The kind goes into the opcode field and the value is
// stored big-endian at kValue. toWireForm runs last, over the finished header.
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
  // The SQLSTATE is overlaid on "S1000" rather than replacing it. A two-character state "HY" gives
  // "HY000", and an over-long one is cut at kSqlStateLength.
  char state[errorReply::kSqlStateLength + 1] = "S1000";
  std::memcpy(state, failure.sqlState.data(),
              std::min(failure.sqlState.size(), errorReply::kSqlStateLength));
  // The view takes exactly kSqlStateLength characters, so the array's terminator is not sent. The
  // builder returns the full length, which finish writes into the header.
  reply.length = buildErrorPayload(reply.bytes, std::string_view(state, errorReply::kSqlStateLength),
                                   failure.message);
  finish(&reply, requestId, REPLY_ERROR, failure.nativeCode);
  return reply;
}

// The payload and its length must already be in reply. Only the header is written here.
void finishDoneReply(Reply *reply, std::uint16_t requestId, std::int32_t value) {
  finish(reply, requestId, REPLY_DONE, value);
}

} // namespace kelserver
