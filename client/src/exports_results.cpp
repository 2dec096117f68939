// exports_results.cpp - column descriptions and single values.
#include "error_queue.h"
#include "keldbc.h"
#include "reply_reader.h"
#include "request.h"
#include "statement_request.h"

#include <cstring>

using namespace keldbc;

namespace {

// Column description reply: five signed bytes from offset 12 (type,
// number1, number2, code1, code2), then three zero-terminated texts.
namespace attr {
constexpr std::size_t kType = 12;
constexpr std::size_t kNumber1 = 13;
constexpr std::size_t kNumber2 = 14;
constexpr std::size_t kCode1 = 15;
constexpr std::size_t kCode2 = 16;
constexpr std::size_t kTexts = 17;
constexpr std::size_t kTextBuffer = 33; // 32 characters and a zero
} // namespace attr

// Value reply: type at offset 12, the value from offset 16.
namespace val {
constexpr std::size_t kType = 12;
constexpr std::size_t kData = 16;
constexpr std::size_t kTextBuffer = 256; // 255 characters and a zero
} // namespace val

bool acceptedValueType(std::int32_t type) {
  return (type >= 0 && type <= 10) || type == KELDBC_SQL_VARCHAR || type == KELDBC_SQL_TINYINT;
}

bool acceptedColumnType(std::int32_t type) {
  return acceptedValueType(type) || type == KELDBC_SQL_BIT;
}

bool validCode(std::int32_t code) { return code >= 0 && code <= 2; }

// Bytes a value of type takes from offset 16; 0 for the text types, which
// end at their terminator, and for type 0, which carries none.
std::size_t valueWidth(std::int32_t type) {
  switch (type) {
  case KELDBC_SQL_INTEGER:
  case KELDBC_SQL_REAL:
    return 4;
  case KELDBC_SQL_SMALLINT:
    return 2;
  case KELDBC_SQL_FLOAT:
  case KELDBC_SQL_DOUBLE:
    return 8;
  case KELDBC_SQL_DATE:
  case KELDBC_SQL_TIME:
    return 6;
  case KELDBC_SQL_TINYINT:
    return 1;
  default:
    return 0;
  }
}

// Stores the value of type from the reply into buffer in host form.
void decodeValue(const ReplyReader &reply, std::int32_t type, void *buffer) {
  auto *out = static_cast<std::uint8_t *>(buffer);
  switch (type) {
  case KELDBC_SQL_CHAR:
  case KELDBC_SQL_NUMERIC:
  case KELDBC_SQL_DECIMAL:
  case KELDBC_SQL_VARCHAR:
    std::memset(out, 0, val::kTextBuffer);
    reply.text(val::kData, reinterpret_cast<char *>(out), val::kTextBuffer);
    break;
  case KELDBC_SQL_INTEGER:
  case KELDBC_SQL_REAL: {
    const std::uint32_t bits = reply.be32(val::kData);
    std::memcpy(out, &bits, sizeof bits);
    break;
  }
  case KELDBC_SQL_SMALLINT: {
    const std::uint16_t bits = reply.be16(val::kData);
    std::memcpy(out, &bits, sizeof bits);
    break;
  }
  case KELDBC_SQL_FLOAT:
  case KELDBC_SQL_DOUBLE: {
    const std::uint64_t bits = reply.be64(val::kData); // one 64-bit unit
    std::memcpy(out, &bits, sizeof bits);
    break;
  }
  case KELDBC_SQL_DATE:
  case KELDBC_SQL_TIME:
    for (std::size_t i = 0; i < 3; ++i) {
      const std::uint16_t field = reply.be16(val::kData + 2 * i);
      std::memcpy(out + 2 * i, &field, sizeof field);
    }
    break;
  case KELDBC_SQL_TINYINT:
    out[0] = static_cast<std::uint8_t>(reply.signedByte(val::kData));
    break;
  default: // type 0: no value to store
    break;
  }
}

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
  buildArgumentRequest(message, DBC_GET_COL_ATTR, statementId, {columnNumber});
  if (!c->exchange(message) || finalValue(message) == 0)
    return 0;

  const ReplyReader reply(message);
  if (!reply.has(attr::kType, attr::kTexts - attr::kType))
    return invalidData(0);
  *sqlType = reply.signedByte(attr::kType);
  *number1 = reply.signedByte(attr::kNumber1);
  *number2 = reply.signedByte(attr::kNumber2);
  *code1 = reply.signedByte(attr::kCode1);
  *code2 = reply.signedByte(attr::kCode2);

  // Each text starts right after the kept part of the one before, so a text
  // longer than 32 characters runs on into the next.
  std::size_t at = attr::kTexts;
  for (char *text : {text1, text2, text3}) {
    std::memset(text, 0, attr::kTextBuffer);
    at += reply.text(at, text, attr::kTextBuffer) + 1;
  }

  if (!acceptedColumnType(*sqlType) || *number1 < 0 || *number2 < 0 || !validCode(*code1) ||
      !validCode(*code2) || text1[0] == '\0')
    return invalidData(0);
  return 1;
}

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
  buildArgumentRequest(message, DBC_GET_VALUE, statementId, {rowId, columnNumber});
  if (!c->exchange(message))
    return -1;
  const std::int32_t value = finalValue(message);
  if (value < 0)
    return -1;

  const ReplyReader reply(message);
  if (!reply.has(val::kType, 1))
    return invalidData(-1);
  *sqlType = reply.signedByte(val::kType);
  if (!acceptedValueType(*sqlType))
    return invalidData(-1);
  if (value == 0)
    return 0;
  if (!reply.has(val::kData, valueWidth(*sqlType)))
    return invalidData(-1);
  decodeValue(reply, *sqlType, valueBuffer);
  return 1;
}

} // extern "C"
