// queued_errors.cpp - KelDBC_GetError until it says the queue is empty.
#include "queued_errors.h"

#include <keldbc.h>

namespace kelsql {

namespace {

// Larger than any reply can carry, so no message is ever cut.
constexpr std::int32_t kMessageBufferSize = 4096;

// The queue holds what one call raised; this only guards against a library
// that never reports it empty.
constexpr int kMostErrorsPerCall = 1000;

} // namespace

void takeQueuedErrors(std::vector<QueuedError> *errors) {
  for (int taken = 0; taken < kMostErrorsPerCall; ++taken) {
    char sqlState[6] = {};
    std::string message(kMessageBufferSize, '\0');
    std::int32_t nativeCode = 0;
    if (KelDBC_GetError(sqlState, message.data(), kMessageBufferSize, &nativeCode) == 0)
      return;
    message.resize(message.find('\0'));
    errors->push_back({sqlState, nativeCode, message});
  }
}

std::string errorLine(const QueuedError &error) {
  return "ERROR " + error.sqlState + " (native " + std::to_string(error.nativeCode) +
         "): " + error.message + "\n";
}

} // namespace kelsql
