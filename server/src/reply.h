// reply.h - replies in their wire form, never longer than 1024 bytes.
#ifndef KELSERVER_REPLY_H
#define KELSERVER_REPLY_H

#include "failure.h"
#include "messages.h"

#include <cstddef>
#include <cstdint>

namespace kelserver {

// A reply's bytes; a final reply's payload is written by the protocol's
// builders (messages.h), which give its length.
struct Reply {
  std::uint8_t bytes[keldbc::kMaxReplySize];
  std::size_t length = keldbc::kHeaderSize;
};

// An error reply to requestId: native code in value, the SQLSTATE (S1000
// where the failure's is short) and the message, cut so that it and its
// terminator fit.
Reply errorReply(std::uint16_t requestId, const Failure &failure);

// Puts the final reply to requestId, whose payload is in place, into wire
// form with value.
void finishDoneReply(Reply *reply, std::uint16_t requestId, std::int32_t value);

} // namespace kelserver

#endif
