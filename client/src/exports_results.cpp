// exports_results.cpp - column descriptions and single values.
#include "error_queue.h"
#include "keldbc.h"
#include "sql_types.h"
#include "statement_request.h"

#include <cstring>

using namespace keldbc;

namespace {

// The caller's buffers: a description text and its zero, a value text and
// its zero.
constexpr std::size_t kDescriptionTextBuffer = columnReply::kMaxText + 1;
// decodeValue zeroes this many bytes for the text types, so a caller's valueBuffer must be at
// least this large.
constexpr std::size_t kValueTextBuffer = valueReply::kMaxText + 1;

// Only 0, 1 and 2 pass; for example, a code of 3 or -1 makes KelDBC_GetColAttr report invalid
// server data.
bool validCode(std::int32_t code) { return code >= 0 && code <= 2; }

// Stores the value of type from the reply into buffer in host form.
void decodeValue(const MessageReader &reply, std::int32_t type, void *buffer) {
  // Every store goes through memcpy or a single byte, so valueBuffer need not be aligned for the
  // value's type.
  auto *out = static_cast<std::uint8_t *>(buffer);
  switch (type) {
  case KELDBC_SQL_CHAR:
  case KELDBC_SQL_NUMERIC:
  case KELDBC_SQL_DECIMAL:
  case KELDBC_SQL_VARCHAR:
    // The buffer is zeroed first, so whatever text copies, the result ends in zeros and holds no
    // bytes left from an earlier call.
    std::memset(out, 0, kValueTextBuffer);
    reply.text(valueReply::kData, reinterpret_cast<char *>(out), kValueTextBuffer);
    break;
  case KELDBC_SQL_INTEGER:
  case KELDBC_SQL_REAL: {
    // INTEGER and REAL share this path because the four bytes are only moved into host order as
    // bits, never converted as numbers.
    const std::uint32_t bits = reply.be32(valueReply::kData);
    std::memcpy(out, &bits, sizeof bits);
    break;
  }
  case KELDBC_SQL_SMALLINT: {
    const std::uint16_t bits = reply.be16(valueReply::kData);
    std::memcpy(out, &bits, sizeof bits);
    break;
  }
  case KELDBC_SQL_FLOAT:
  case KELDBC_SQL_DOUBLE: {
    const std::uint64_t bits = reply.be64(valueReply::kData); // one 64-bit unit
    std::memcpy(out, &bits, sizeof bits);
    break;
  }
  case KELDBC_SQL_DATE:
  case KELDBC_SQL_TIME:
    // A DATE or TIME is three 16-bit fields stored two bytes apart; for example, i = 2 reads kData
    // + 4 and writes out + 4, filling six bytes in all.
    for (std::size_t i = 0; i < 3; ++i) {
      const std::uint16_t field = reply.be16(valueReply::kData + 2 * i);
      std::memcpy(out + 2 * i, &field, sizeof field);
    }
    break;
  case KELDBC_SQL_TINYINT:
    // One signed byte is read and stored as its low eight bits.
    out[0] = static_cast<std::uint8_t>(reply.signedByte(valueReply::kData));
    break;
  default: // type 0: no value to store
    break;
  }
}

// invalidData returns the caller's own failure value, so callers can write return invalidData(0)
// or invalidData(-1).
int32_t invalidData(int32_t result) {
  push(errors::kInvalidServerData);
  return result;
}

} // namespace

extern "C" {

// The out-parameters keep what was received even when the description is
// then refused as invalid.
KELDBC_API int32_t KELDBC_CALL KelDBC_GetColAttr(KelDBC_Handle connection, int32_t statementId,
                                                 int32_t columnNumber, char *text1, char *text2,
                                                 char *text3, int32_t *code1, int32_t *code2,
                                                 int32_t *sqlType, int32_t *number1,
                                                 int32_t *number2) {
  Connection *c = beginRequest(connection);
  if (c == nullptr)
    return 0;
  if (columnNumber < 1) {
    push(errors::kInvalidColumnNumber);
    return 0;
  }
  if (!text1 || !text2 || !text3 || !code1 || !code2 || !sqlType || !number1 || !number2) {
    push(errors::kNullAttributeBuffers);
    return 0;
  }
  std::uint8_t message[kMessageBufferSize];
  buildColumnRequest(message, statementId, columnNumber);
  if (!exchangeAccepted(c, message))
    return 0;
  const MessageReader reply(message);
  // This checks that every byte from the type field up to the first text lies within the reply
  // before the five single-byte fields are read.
  if (!reply.has(columnReply::kType, columnReply::kTexts - columnReply::kType))
    return invalidData(0);
  *sqlType = reply.signedByte(columnReply::kType);
  *number1 = reply.signedByte(columnReply::kNumber1);
  *number2 = reply.signedByte(columnReply::kNumber2);
  *code1 = reply.signedByte(columnReply::kCode1);
  *code2 = reply.signedByte(columnReply::kCode2);

  // Each text starts right after the kept part of the one before, so a text
  // longer than 32 characters runs on into the next.
  std::size_t at = columnReply::kTexts;
  for (char *text : {text1, text2, text3}) {
    // Each buffer is zeroed over its full 33 bytes, so every text buffer must hold at least
    // kDescriptionTextBuffer bytes.
    std::memset(text, 0, kDescriptionTextBuffer);
    at += reply.text(at, text, kDescriptionTextBuffer) + 1;
  }

  // Validation runs only after all eight out-parameters are written; an empty first text also
  // counts as invalid.
  if (!sqltype::isColumnType(*sqlType) || *number1 < 0 || *number2 < 0 || !validCode(*code1) ||
      !validCode(*code2) || text1[0] == '\0')
    return invalidData(0);
  return 1;
}

// Returns -1 on any failure, 0 when the server's final value is 0, and 1 once the value has been
// decoded into valueBuffer.
KELDBC_API int32_t KELDBC_CALL KelDBC_GetValue(KelDBC_Handle connection, int32_t statementId,
                                               int32_t rowId, int32_t columnNumber,
                                               int32_t *sqlType, void *valueBuffer) {
  Connection *c = beginRequest(connection);
  if (c == nullptr)
    return -1;
  if (rowId < 1) {
    push(errors::kInvalidRowId);
    return -1;
  }
  if (columnNumber < 1) {
    push(errors::kInvalidColumnNumber);
    return -1;
  }
  if (sqlType == nullptr || valueBuffer == nullptr) {
    push(errors::kNullValueBuffers);
    return -1;
  }
  std::uint8_t message[kMessageBufferSize];
  buildValueRequest(message, statementId, rowId, columnNumber);
  // Here exchange is used directly rather than exchangeAccepted, because a final value of 0 is a
  // valid "no value" result and only a negative one is a failure.
  if (!c->exchange(message))
    return -1;
  const std::int32_t value = finalValue(message);
  if (value < 0)
    return -1;

  const MessageReader reply(message);
  if (!reply.has(valueReply::kType, 1))
    return invalidData(-1);
  *sqlType = reply.signedByte(valueReply::kType);
  // The type is checked before value == 0 is tested, so even an empty result must carry a known
  // type.
  if (!sqltype::isValueType(*sqlType))
    return invalidData(-1);
  // With a zero value, *sqlType has been written but valueBuffer is left untouched.
  if (value == 0)
    return 0;
  // The width depends on the type, so the bytes are checked only once the type is known and before
  // any are decoded.
  if (!reply.has(valueReply::kData, sqltype::valueWidth(*sqlType)))
    return invalidData(-1);
  decodeValue(reply, *sqlType, valueBuffer);
  return 1;
}

} // extern "C"
