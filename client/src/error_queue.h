// error_queue.h - the errors of the latest call, oldest first.
//
// An error is an SQLSTATE of five characters, a message and a native code.
// push hands it to the installed ErrorCallback or, without one, queues it;
// KelDBC_GetError takes queued errors out one at a time.
#ifndef KELDBC_ERROR_QUEUE_H
#define KELDBC_ERROR_QUEUE_H

#include "error_texts.h"
#include "pointer_list.h"

#include <cstdint>

namespace keldbc {

// The most records the queue holds; later errors of the same call are lost.
constexpr std::int32_t kMaxQueuedErrors = 64;

// A PointerList of ErrorRecords, which it owns.
struct ErrorQueue {
  PointerList records;

  constexpr ErrorQueue() = default;
  // Teardown at unload: frees the queued records, then the entries.
  ~ErrorQueue();

  // Frees every queued record; the queue is empty afterwards.
  void clear();

  // Queues a copy of the error at the tail. Dropped without a trace when the
  // queue is full, the SQLSTATE is not exactly 5 characters, the message is
  // null or empty, or memory cannot be had.
  void add(const char *sqlState, const char *message, std::int32_t nativeCode);

  // Takes the oldest record out into the caller's buffers (any may be null;
  // the message is cut to bufferSize - 1 characters). Returns the record's
  // full message length, or 0 with "00000" when the queue is empty.
  std::int32_t pop(char *sqlState, char *messageText, std::int32_t bufferSize,
                   std::int32_t *nativeCode);
};

// Reports one error: to the ErrorCallback when one is installed (unchanged,
// unchecked), otherwise into the library's ErrorQueue.
void push(const char *sqlState, const char *message, std::int32_t nativeCode);

// Reports one of the library's own errors (native code 0).
inline void push(const ErrorText &error) { push(error.sqlState, error.message, 0); }

} // namespace keldbc

#endif
