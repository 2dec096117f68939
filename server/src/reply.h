// reply.h - replies in their wire form, never longer than 1024 bytes.
#ifndef KELSERVER_REPLY_H
#define KELSERVER_REPLY_H

#include "failure.h"
#include "frame.h"

#include <cstddef>
#include <cstdint>

namespace kelserver {

struct Reply {
  std::uint8_t bytes[keldbc::kMaxReplySize] = {};
  std::size_t length = 0;
};

// An error reply to requestId: native code in value, the SQLSTATE's five
// characters at 12 with a NUL at 17, the message from 18, cut so that it
// and its NUL fit.
Reply errorReply(std::uint16_t requestId, const Failure &failure);

// The final reply to requestId: value, then payload, cut to fit.
Reply doneReply(std::uint16_t requestId, std::int32_t value, const std::uint8_t *payload = nullptr,
                std::size_t payloadSize = 0);

} // namespace kelserver

#endif
