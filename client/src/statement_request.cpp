// statement_request.cpp - the common path of the statement exports.
#include "statement_request.h"

#include "error_queue.h"
#include "library_state.h"

#include <cstring>

namespace keldbc {

// For example, Flag maps 5 to 1; NonNegative maps -7 to -1 and leaves 0 as 0.
std::int32_t deriveResult(Derive derive, std::int32_t value) {
  switch (derive) {
  case Derive::Flag:
    return value != 0 ? 1 : 0;
  case Derive::Value:
    return value;
  case Derive::NonNegative:
    return value >= 0 ? value : -1;
  }
  // This is reached only for a value outside the enumerators; it passes value through unchanged.
  return value;
}

Connection *beginRequest(KelDBC_Handle handle) {
  // The queue is emptied before the handle check, so whatever is queued afterward comes from this
  // call.
  library().errorQueue.clear();
  return checkHandle(handle);
}

bool exchangeAccepted(Connection *connection, std::uint8_t *message) {
  // The && means finalValue is read only from a reply that exchange actually delivered.
  return connection->exchange(message) && finalValue(message) != 0;
}

// The rules are tried in the order null, empty, too long; only the first broken one queues its
// error.
bool checkText(const char *text, const TextRules &rules) {
  if (text == nullptr) {
    push(rules.nullText);
    return false;
  }
  if (rules.emptyText != nullptr && text[0] == '\0') {
    push(*rules.emptyText);
    return false;
  }
  if (std::strlen(text) > rules.maxLength) {
    push(rules.tooLong);
    return false;
  }
  return true;
}

std::int32_t runPlainRequest(KelDBC_Handle handle, Opcode opcode, std::int32_t statementId,
                             Derive derive) {
  const std::int32_t failure = opcodeFacts(opcode).failureValue;
  Connection *connection = beginRequest(handle);
  if (connection == nullptr)
    return failure;
  std::uint8_t message[kMessageBufferSize];
  buildPlainRequest(message, opcode, statementId);
  if (!connection->exchange(message))
    return failure;
  // A delivered reply is never a failure here: a value of 0 under Flag yields 0, not the opcode's
  // failure value.
  return deriveResult(derive, finalValue(message));
}

std::int32_t runTextRequest(KelDBC_Handle handle, Opcode opcode, std::int32_t statementId,
                            const char *text, const TextRules &rules) {
  Connection *connection = beginRequest(handle);
  const std::int32_t failure = opcodeFacts(opcode).failureValue;
  // The text is checked only once the handle has passed, so a bad handle with a null text queues
  // only the handle error.
  if (connection == nullptr || !checkText(text, rules))
    return failure;
  std::uint8_t message[kMessageBufferSize];
  buildTextRequest(message, opcode, statementId, text);
  if (!connection->exchange(message))
    return failure;
  // Text requests always use the Flag mapping, whatever the opcode.
  return deriveResult(Derive::Flag, finalValue(message));
}

} // namespace keldbc
