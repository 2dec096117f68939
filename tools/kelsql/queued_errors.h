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
// queue when it starts, so this runs after each call whose records matter,
// failed or not: a successful call may leave warnings.
void takeQueuedErrors(std::vector<QueuedError> *errors);

// True for the records of SQLSTATE class 01, warnings that a successful
// call may leave queued.
bool isWarning(const QueuedError &error);

// "WARNING 01004 (native 0): message", without a line end.
std::string warningLine(const QueuedError &error);

// "ERROR 37000 (native 1): message" and a line end.
std::string errorLine(const QueuedError &error);

} // namespace kelsql

#endif
