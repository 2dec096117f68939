// queued_errors.h - the library's error queue, read out and written down.
#ifndef KELSQL_QUEUED_ERRORS_H
#define KELSQL_QUEUED_ERRORS_H

#include <cstdint>
#include <string>
#include <vector>

namespace kelsql {

struct QueuedError {
  std::string sqlState;
  std::int32_t nativeCode = 0;
  std::string message;
};

// Takes every error the library holds out of its queue, oldest first, and
// appends them to errors. Every export but KelDBC_GetError empties the
// queue, so this runs after each call whose errors matter.
void takeQueuedErrors(std::vector<QueuedError> *errors);

// "ERROR 37000 (native 1): message" and a line end.
std::string errorLine(const QueuedError &error);

} // namespace kelsql

#endif
