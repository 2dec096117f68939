// exports_statement.cpp - statements and cursors: create, prepare, bind,
// execute, count, advance, name, close and delete.
#include "error_queue.h"
#include "keldbc.h"
#include "statement_request.h"

#include <cstring>

using namespace keldbc;

namespace {

// Cursor names: a null or empty name is refused, cursorNameReply::kSize bounds the length, and
// kInvalidCursorName is the error for an over-long name.
const TextRules kCursorNameRules{errors::kNullCursorName, &errors::kEmptyCursorName,
                                 cursorNameReply::kSize, errors::kInvalidCursorName};
// Commands are refused when null or empty, and are bounded by textRequest::kMaxText with
// kCommandTooLong as the over-long error.
const TextRules kCommandRules{errors::kNullCommandText, &errors::kEmptyCommandText,
                              textRequest::kMaxText, errors::kCommandTooLong};
// A parameter may be empty; a null one is refused like a null command.
const TextRules kParameterRules{errors::kNullCommandText, nullptr, textRequest::kMaxText,
                                errors::kCommandTooLong};

} // namespace

extern "C" {

// Returns the server's final value, which callers then pass as statementId to the other calls; it
// returns 0 when the handle or the exchange fails.
KELDBC_API int32_t KELDBC_CALL KelDBC_CreateStm(KelDBC_Handle connection) {
  Connection *c = beginRequest(connection);
  if (c == nullptr)
    return 0;
  std::uint8_t message[kMessageBufferSize];
  buildCreateRequest(message);
  return c->exchange(message) ? finalValue(message) : 0;
}

// DeleteStm, CloseCursor and Execute all derive their result with Derive::Flag; RowCount uses
// Derive::Value, and ColCount and CursorNext use Derive::NonNegative.
KELDBC_API int32_t KELDBC_CALL KelDBC_DeleteStm(KelDBC_Handle connection, int32_t statementId) {
  return runPlainRequest(connection, DBC_DELETE_STM, statementId, Derive::Flag);
}

KELDBC_API int32_t KELDBC_CALL KelDBC_CloseCursor(KelDBC_Handle connection, int32_t statementId) {
  return runPlainRequest(connection, DBC_CLOSE_CURSOR, statementId, Derive::Flag);
}

KELDBC_API int32_t KELDBC_CALL KelDBC_SetCursorName(KelDBC_Handle connection, int32_t statementId,
                                                    const char *cursorName) {
  return runTextRequest(connection, DBC_SET_CURSOR_NAME, statementId, cursorName,
                        kCursorNameRules);
}

// Writes nameBuffer only when the server answered with a nonzero value: the
// name bytes that lie within the reply (at most 32), zeros for the rest of
// its 33 bytes.
KELDBC_API int32_t KELDBC_CALL KelDBC_GetCursorName(KelDBC_Handle connection, int32_t statementId,
                                                    char *nameBuffer) {
  Connection *c = beginRequest(connection);
  if (c == nullptr)
    return 0;
  // The handle is checked before the buffer, so a bad handle is reported ahead of a null buffer.
  if (nameBuffer == nullptr) {
    push(errors::kNullCursorNameBuffer);
    return 0;
  }
  std::uint8_t message[kMessageBufferSize];
  buildPlainRequest(message, DBC_GET_CURSOR_NAME, statementId);
  if (!exchangeAccepted(c, message))
    return 0;
  const MessageReader reply(message);
  constexpr std::size_t kName = cursorNameReply::kName, kSize = cursorNameReply::kSize;
  // Zeroing kSize + 1 bytes leaves byte kSize as a terminator, because the copy below never writes
  // past kSize bytes.
  std::memset(nameBuffer, 0, kSize + 1);
  // Only the bytes past kName count; for example, a reply of length kName + 5 copies 5 bytes, and
  // the rest stay zero.
  if (reply.length() > kName) {
    const std::size_t inReply = reply.length() - kName;
    std::memcpy(nameBuffer, message + kName, inReply < kSize ? inReply : kSize);
  }
  // An accepted reply whose name is empty still returns 0.
  return nameBuffer[0] != '\0' ? 1 : 0;
}

KELDBC_API int32_t KELDBC_CALL KelDBC_Prepare(KelDBC_Handle connection, int32_t statementId,
                                              const char *commandText) {
  return runTextRequest(connection, DBC_PREPARE, statementId, commandText, kCommandRules);
}

KELDBC_API int32_t KELDBC_CALL KelDBC_Execute(KelDBC_Handle connection, int32_t statementId) {
  return runPlainRequest(connection, DBC_EXECUTE, statementId, Derive::Flag);
}

KELDBC_API int32_t KELDBC_CALL KelDBC_ExecDirect(KelDBC_Handle connection, int32_t statementId,
                                                 const char *commandText) {
  return runTextRequest(connection, DBC_EXEC_DIRECT, statementId, commandText, kCommandRules);
}

// Unlike commands, kParameterRules lets an empty parameter through to the server.
KELDBC_API int32_t KELDBC_CALL KelDBC_BindParam(KelDBC_Handle connection, int32_t statementId,
                                                const char *paramText) {
  return runTextRequest(connection, DBC_BIND_PARAM, statementId, paramText, kParameterRules);
}

// Cancelling is not part of the protocol: nothing is checked, queued or sent.
KELDBC_API int32_t KELDBC_CALL KelDBC_Cancel(KelDBC_Handle, int32_t) { return 1; }

// Derive::Value is used so that the server's count is passed back as it is.
KELDBC_API int32_t KELDBC_CALL KelDBC_RowCount(KelDBC_Handle connection, int32_t statementId) {
  return runPlainRequest(connection, DBC_ROW_COUNT, statementId, Derive::Value);
}

KELDBC_API int32_t KELDBC_CALL KelDBC_ColCount(KelDBC_Handle connection, int32_t statementId) {
  return runPlainRequest(connection, DBC_COL_COUNT, statementId, Derive::NonNegative);
}

// Derive::NonNegative is shared with ColCount.
KELDBC_API int32_t KELDBC_CALL KelDBC_CursorNext(KelDBC_Handle connection, int32_t statementId) {
  return runPlainRequest(connection, DBC_CURSOR_NEXT, statementId, Derive::NonNegative);
}

} // extern "C"
