// messages.cpp - request and reply payloads.
#include "messages.h"

#include <algorithm>
#include <cstring>

namespace keldbc {

namespace {

// Sets only the length and the opcode, both in host order. The magic is written later by
// toWireForm, and the request id is left to the sender. Callers keep length within kMaxRequestSize
// (4096), so the 16-bit cast does not cut it.
void buildHeader(std::uint8_t *message, std::uint16_t opcode, std::size_t length) {
  setHeaderField(message, offset::kLength, static_cast<std::uint16_t>(length));
  setHeaderField(message, offset::kOpcode, opcode);
}

// Text up to its first zero byte, if it holds one.
std::string_view uptoZero(std::string_view text) {
  // A string_view may hold zero bytes. Cutting at the first one keeps the written text consistent
  // with where a reader stops, at its terminator.
  const std::size_t zero = text.find('\0');
  return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// Writes text and its terminator at at; returns the offset past them.
std::uint8_t *putText(std::uint8_t *at, std::string_view text) {
  // Writes text.size() + 1 bytes with no bound checked here, so the caller must have that much
  // room.
  std::memcpy(at, text.data(), text.size());
  at[text.size()] = 0;
  return at + text.size() + 1;
}

} // namespace

void buildCreateRequest(std::uint8_t *message) {
  // Statement creation carries no statement id, so the length stays 8 and the value bytes are not
  // written.
  buildHeader(message, DBC_CREATE_STM, kMinRequestSize);
}

void buildPlainRequest(std::uint8_t *message, Opcode opcode, std::int32_t statementId) {
  buildHeader(message, opcode, kHeaderSize);
  storeBE32(message + offset::kValue, static_cast<std::uint32_t>(statementId));
}

void buildColumnRequest(std::uint8_t *message, std::int32_t statementId, std::int32_t column) {
  buildPlainRequest(message, DBC_GET_COL_ATTR, statementId);
  storeBE32(message + columnRequest::kColumn, static_cast<std::uint32_t>(column));
  // buildPlainRequest must run first, since it writes the header. Its length of 12 is then raised
  // to 16 to cover the column field.
  setHeaderField(message, offset::kLength, columnRequest::kLength);
}

void buildValueRequest(std::uint8_t *message, std::int32_t statementId, std::int32_t row,
                       std::int32_t column) {
  buildPlainRequest(message, DBC_GET_VALUE, statementId);
  storeBE32(message + valueRequest::kRow, static_cast<std::uint32_t>(row));
  storeBE32(message + valueRequest::kColumn, static_cast<std::uint32_t>(column));
  // The length is raised to 20: the row at 12 and the column at 16.
  setHeaderField(message, offset::kLength, valueRequest::kLength);
}

// kMaxText is 4096 - 16 = 4080 characters.
bool fitsTextRequest(const char *text) { return std::strlen(text) <= textRequest::kMaxText; }

void buildTextRequest(std::uint8_t *message, Opcode opcode, std::int32_t statementId,
                      const char *text) {
  const std::size_t n = std::strlen(text);
  // For example, "SELECT 1" has 8 characters and gives 8 + 16 = 24 bytes: the 12-byte header, 8
  // characters, a terminator and 3 zero bytes.
  buildHeader(message, opcode, n + textRequest::kOverhead);
  storeBE32(message + offset::kValue, static_cast<std::uint32_t>(statementId));
  std::memcpy(message + textRequest::kText, text, n + 1);
  std::memset(message + textRequest::kText + n + 1, 0, 3);
}

std::size_t loginRequestLength(const LoginFields &fields) {
  // Starts from the 15 bytes of overhead. For example, four 3-character texts give 15 + 12 = 27.
  std::size_t length = loginRequest::kOverhead;
  for (std::string_view text : {fields.database, fields.location, fields.user, fields.password}) {
    const std::size_t n = uptoZero(text).size();
    // n is compared with the maximum on its own first, so that length + n cannot wrap before the
    // second test.
    if (n > kMaxRequestSize || length + n > kMaxRequestSize)
      return 0;
    length += n;
  }
  return length;
}

void buildLoginRequest(std::uint8_t *message, const LoginFields &fields) {
  // The texts are cut the same way loginRequestLength cut them, so the header length matches the
  // bytes written.
  buildHeader(message, DBC_CONNECT, loginRequestLength(fields));
  // Each flag is written as exactly 0 or 1.
  message[loginRequest::kLoginFlag] = fields.loginFlag ? 1 : 0;
  message[loginRequest::kRecordMode] = fields.recordMode ? 1 : 0;
  std::uint8_t *at = message + loginRequest::kTexts;
  for (std::string_view text : {fields.database, fields.location, fields.user, fields.password})
    at = putText(at, uptoZero(text));
  *at = 0; // the spare byte
}

std::size_t buildErrorPayload(std::uint8_t *message, std::string_view sqlState,
                              std::string_view text) {
  // The five SQLSTATE bytes and the terminator are zeroed first, so a short state such as "HY" is
  // padded with zeros.
  std::memset(message + errorReply::kSqlState, 0, errorReply::kSqlStateLength + 1);
  std::memcpy(message + errorReply::kSqlState, sqlState.data(),
              std::min(sqlState.size(), errorReply::kSqlStateLength));
  // room is 1024 - 18 - 1 = 1005 characters, leaving one byte for the terminator so the reply
  // stays within 1024 bytes.
  const std::size_t room = kMaxReplySize - errorReply::kMessage - 1;
  text = uptoZero(text.substr(0, std::min(text.size(), room)));
  putText(message + errorReply::kMessage, text);
  // For example, the text "bad" gives 18 + 3 + 1 = 22.
  return errorReply::kMessage + text.size() + 1;
}

std::size_t buildColumnPayload(std::uint8_t *message, const ColumnDescription &column) {
  // Signed codes travel as their bit patterns. For example, TINYINT -6 is written as 0xFA, and
  // signedByte turns it back into -6.
  message[columnReply::kType] = static_cast<std::uint8_t>(column.sqlType);
  message[columnReply::kNumber1] = static_cast<std::uint8_t>(column.number1);
  message[columnReply::kNumber2] = static_cast<std::uint8_t>(column.number2);
  message[columnReply::kCode1] = static_cast<std::uint8_t>(column.code1);
  message[columnReply::kCode2] = static_cast<std::uint8_t>(column.code2);
  std::uint8_t *at = message + columnReply::kTexts;
  for (std::string_view text : {column.name, column.table, column.typeName})
    at = putText(at, uptoZero(text.substr(0, std::min(text.size(), columnReply::kMaxText))));
  return static_cast<std::size_t>(at - message);
}

std::size_t buildValuePayload(std::uint8_t *message, std::int8_t sqlType,
                              const std::uint8_t *value, std::size_t size) {
  // The size is capped at 1024 - 16 = 1008 bytes, so the reply never passes kMaxReplySize.
  size = std::min(size, kMaxReplySize - valueReply::kData);
  message[valueReply::kType] = static_cast<std::uint8_t>(sqlType);
  std::memset(message + valueReply::kType + 1, 0, valueReply::kData - valueReply::kType - 1);
  // With size 0 nothing is copied, so value is not read at all.
  if (size > 0)
    std::memcpy(message + valueReply::kData, value, size);
  return valueReply::kData + size;
}

std::size_t buildCursorNamePayload(std::uint8_t *message, std::string_view name) {
  // The field is zeroed first so a short name is padded. A name of 32 or more bytes fills the
  // field and gets no terminator. The length returned is always 44.
  std::memset(message + cursorNameReply::kName, 0, cursorNameReply::kSize);
  std::memcpy(message + cursorNameReply::kName, name.data(),
              std::min(name.size(), cursorNameReply::kSize));
  return cursorNameReply::kName + cursorNameReply::kSize;
}

// The length field is read as host order, so the message must already be in host form.
MessageReader::MessageReader(const std::uint8_t *message)
    : message_(message), length_(headerField(message, offset::kLength)) {}

std::size_t MessageReader::text(std::size_t offset, char *out, std::size_t size) const {
  std::size_t n = 0;
  if (offset < length_) {
    const std::size_t available = length_ - offset;
    // For example, with length 30, offset 18 and size 64, available is 12 and limit is 12. With no
    // zero among those bytes, all 12 are copied.
    const std::size_t limit = size - 1 < available ? size - 1 : available;
    const void *end = std::memchr(message_ + offset, '\0', limit);
    n = end != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(end) -
                                                  (message_ + offset))
                       : limit;
    std::memcpy(out, message_ + offset, n);
  }
  // out is terminated on every path, including n = 0 when offset lies at or past the end.
  out[n] = '\0';
  return n;
}

std::size_t MessageReader::pastText(std::size_t offset) const {
  if (offset >= length_)
    return 0;
  const void *zero = std::memchr(message_ + offset, 0, length_ - offset);
  // A valid result is at least 1, so 0 can safely mean the text has no terminator.
  return zero ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(zero) - message_) + 1
              : 0;
}

bool readLoginRequest(const MessageReader &request, LoginFields *fields) {
  // Both flag bytes, at 8 and 9, must lie within the request.
  if (!request.has(loginRequest::kLoginFlag, 2))
    return false;
  fields->loginFlag = request.bytes()[loginRequest::kLoginFlag] != 0;
  fields->recordMode = request.bytes()[loginRequest::kRecordMode] != 0;
  std::size_t at = loginRequest::kTexts;
  for (std::string_view *text :
       {&fields->database, &fields->location, &fields->user, &fields->password}) {
    // A terminator is confirmed before terminatedText measures the text, so no view runs past the
    // request. The views point into the request's buffer and are valid only while that buffer is.
    const std::size_t past = request.pastText(at);
    if (past == 0)
      return false;
    *text = request.terminatedText(at);
    at = past;
  }
  return true;
}

} // namespace keldbc
