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
    // On the stack: this runs after every value read, mostly to find nothing.
    char sqlState[6] = {};
    char message[kMessageBufferSize];
    message[0] = '\0';
    std::int32_t nativeCode = 0;
    if (KelDBC_GetError(sqlState, message, kMessageBufferSize, &nativeCode) == 0)
      return;
    errors->push_back({sqlState, nativeCode, message});
  }
}

bool isWarning(const QueuedError &error) { return error.sqlState.rfind("01", 0) == 0; }

std::string warningLine(const QueuedError &error) {
  return "WARNING " + error.sqlState + " (native " + std::to_string(error.nativeCode) +
         "): " + error.message;
}

std::string errorLine(const QueuedError &error) {
  return "ERROR " + error.sqlState + " (native " + std::to_string(error.nativeCode) +
         "): " + error.message + "\n";
}

} // namespace kelsql
