// messages.h - building and reading the payloads of layouts.h.
//
// Builders write a whole Message into the caller's buffer (kMaxRequestSize
// bytes for a request, kMaxReplySize for a reply) in host form: length and
// opcode or kind set in host order, the request id left to the sender,
// value and payload in network order. Readers never look past the length
// they are given and never trust a text to be terminated.
#ifndef KEL_PROTOCOL_MESSAGES_H
#define KEL_PROTOCOL_MESSAGES_H

#include "frame.h"
#include "layouts.h"
#include "opcodes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keldbc {

// ---- Requests --------------------------------------------------------------

// The 8-byte statement creation request: a header without value.
void buildCreateRequest(std::uint8_t *message);

// The 12-byte request whose value is the statement id.
void buildPlainRequest(std::uint8_t *message, Opcode opcode, std::int32_t statementId);

// The column description request for column of statementId.
void buildColumnRequest(std::uint8_t *message, std::int32_t statementId, std::int32_t column);

// The value request for row and column of statementId.
void buildValueRequest(std::uint8_t *message, std::int32_t statementId, std::int32_t row,
                       std::int32_t column);

// Whether text fits a text request (at most textRequest::kMaxText
// characters).
bool fitsTextRequest(const char *text);

// The text request of opcode for statementId; text must fit.
void buildTextRequest(std::uint8_t *message, Opcode opcode, std::int32_t statementId,
                      const char *text);

struct LoginFields {
  bool loginFlag = false;
  bool recordMode = false;
  std::string_view database, location, user, password;
};

// The length of the login request for fields, or 0 when it would pass
// kMaxRequestSize. No sum can wrap.
std::size_t loginRequestLength(const LoginFields &fields);

// The login request for fields, whose length loginRequestLength accepted.
// A text is taken up to its first zero byte, if it holds one.
void buildLoginRequest(std::uint8_t *message, const LoginFields &fields);

// ---- Replies ---------------------------------------------------------------

// The error record with a five-character sqlState (cut or padded with
// zeros) and text, cut at its first zero byte or where the reply is full.
// Kind, request id and value are left to the caller; returns the length.
std::size_t buildErrorPayload(std::uint8_t *message, std::string_view sqlState,
                              std::string_view text);

struct ColumnDescription {
  std::int8_t sqlType = 0;
  std::int8_t number1 = 0, number2 = 0;
  std::int8_t code1 = 0, code2 = 0;
  std::string_view name, table, typeName;
};

// The column description payload; each text cut at 32 characters or its
// first zero byte. Returns the length.
std::size_t buildColumnPayload(std::uint8_t *message, const ColumnDescription &column);

// The value payload: sqlType, then size bytes of value, cut where the reply
// is full. Returns the length.
std::size_t buildValuePayload(std::uint8_t *message, std::int8_t sqlType,
                              const std::uint8_t *value, std::size_t size);

// The cursor name payload: name cut to 32 bytes and padded with zeros.
// Returns the length.
std::size_t buildCursorNamePayload(std::uint8_t *message, std::string_view name);

// ---- Reading ---------------------------------------------------------------

class MessageReader {
public:
  // message is a received Message in host form; its length field bounds
  // every read.
  explicit MessageReader(const std::uint8_t *message);
  // The same with the length given.
  MessageReader(const std::uint8_t *message, std::size_t length)
      : message_(message), length_(length) {}

  std::size_t length() const { return length_; }
  const std::uint8_t *bytes() const { return message_; }

  // Whether width bytes from offset lie within the Message.
  bool has(std::size_t offset, std::size_t width) const {
    return offset <= length_ && width <= length_ - offset;
  }

  // The value field as it came from the wire (network order), as a signed
  // number.
  std::int32_t value() const { return int32At(offset::kValue); }

  // Copies the zero-terminated text at offset into out: at most size - 1
  // characters, cut at the first zero byte or at the Message's end,
  // whichever comes first, then a zero. Returns the characters copied; 0
  // when offset lies at or past the end.
  std::size_t text(std::size_t offset, char *out, std::size_t size) const;

  // The offset just past the terminator of the text at offset, or 0 when
  // the text is not terminated within the Message.
  std::size_t pastText(std::size_t offset) const;

  // The text at offset up to its terminator; pastText(offset) != 0.
  std::string_view terminatedText(std::size_t offset) const {
    return std::string_view(reinterpret_cast<const char *>(message_ + offset));
  }

  // Fixed-width fields; the caller has checked has(offset, width).
  std::int32_t signedByte(std::size_t offset) const {
    return static_cast<std::int8_t>(message_[offset]);
  }
  std::int32_t int32At(std::size_t offset) const {
    return static_cast<std::int32_t>(loadBE32(message_ + offset));
  }
  std::uint16_t be16(std::size_t offset) const { return loadBE16(message_ + offset); }
  std::uint32_t be32(std::size_t offset) const { return loadBE32(message_ + offset); }
  std::uint64_t be64(std::size_t offset) const { return loadBE64(message_ + offset); }

private:
  const std::uint8_t *message_;
  std::size_t length_;
};

// The fields of a login request; false when one of its texts is not
// terminated within the request.
bool readLoginRequest(const MessageReader &request, LoginFields *fields);

} // namespace keldbc

#endif
