// error_queue.cpp - the ErrorQueue and push.
#include "error_queue.h"

#include "library_state.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace keldbc {

namespace {

// One queued error in one heap block sized to its message: native code,
// the five SQLSTATE characters without a terminator, the message with its
// terminator.
struct ErrorRecord {
  std::int32_t nativeCode;
  char sqlState[5];
  char message[1];
};

ErrorRecord *makeRecord(const char *sqlState, const char *message,
                        std::int32_t nativeCode) {
  const std::size_t length = std::strlen(message);
  // The block holds the fixed fields plus the message and its terminator; for "abc" it is
  // offsetof(ErrorRecord, message) + 4 bytes.
  void *block = ::operator new(offsetof(ErrorRecord, message) + length + 1,
                               std::nothrow);
  if (block == nullptr)
    return nullptr;
  auto *record = static_cast<ErrorRecord *>(block);
  record->nativeCode = nativeCode;
  // Exactly five bytes are copied with no terminator; add has already checked that
  // strlen(sqlState) is 5.
  std::memcpy(record->sqlState, sqlState, 5);
  std::memcpy(record->message, message, length + 1);
  return record;
}

void freeRecord(void *record) { ::operator delete(record); }

} // namespace

ErrorQueue::~ErrorQueue() {
  // clear must run first: removeAll deletes only the entries, so the records they point to would
  // otherwise never be freed.
  clear();
  records.removeAll();
}

void ErrorQueue::clear() {
  while (records.first != nullptr) {
    // The record is freed before its entry is removed, because remove deletes the entry that holds
    // the record's pointer.
    freeRecord(records.first->item);
    records.remove(records.first);
  }
}

void ErrorQueue::add(const char *sqlState, const char *message,
                     std::int32_t nativeCode) {
  // The null checks come before each strlen, so strlen never sees a null pointer.
  if (records.count >= kMaxQueuedErrors || sqlState == nullptr ||
      std::strlen(sqlState) != 5 || message == nullptr || message[0] == '\0')
    return;
  ErrorRecord *record = makeRecord(sqlState, message, nativeCode);
  if (record == nullptr)
    return;
  // When the entry cannot be allocated, the record is freed here, so a dropped error leaks
  // nothing.
  if (!records.append(record))
    freeRecord(record);
}

std::int32_t ErrorQueue::pop(char *sqlState, char *messageText,
                             std::int32_t bufferSize, std::int32_t *nativeCode) {
  if (records.first == nullptr) {
    // An empty queue writes six bytes into sqlState, including its terminator.
    if (sqlState != nullptr)
      std::memcpy(sqlState, "00000", 6);
    if (messageText != nullptr && bufferSize > 0)
      messageText[0] = '\0';
    if (nativeCode != nullptr)
      *nativeCode = 0;
    return 0;
  }
  auto *record = static_cast<ErrorRecord *>(records.first->item);
  records.remove(records.first);

  if (nativeCode != nullptr)
    *nativeCode = record->nativeCode;
  if (sqlState != nullptr) {
    std::memcpy(sqlState, record->sqlState, 5);
    sqlState[5] = '\0';
  }
  const std::size_t length = std::strlen(record->message);
  if (messageText != nullptr && bufferSize > 0) {
    const std::size_t size = static_cast<std::size_t>(bufferSize);
    // Worked case with message "abc" (length 3): if bufferSize is 2, 2 bytes are copied and byte 1
    // becomes zero, giving "a". If bufferSize is 10, 4 bytes are copied, and byte 9 is then set to
    // zero.
    std::memcpy(messageText, record->message, size <= length ? size : length + 1);
    messageText[size - 1] = '\0';
  }
  freeRecord(record);
  // The full length is returned even when the text was cut, so a return of bufferSize or more
  // tells the caller the text was cut.
  return static_cast<std::int32_t>(length);
}

void push(const char *sqlState, const char *message, std::int32_t nativeCode) {
  LibraryState &state = library();
  // An installed callback replaces the queue entirely; add's checks on length and emptiness are
  // not applied.
  if (state.errorCallback != nullptr) {
    state.errorCallback(sqlState, message, nativeCode);
    return;
  }
  state.errorQueue.add(sqlState, message, nativeCode);
}

} // namespace keldbc
