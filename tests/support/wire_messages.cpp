// wire_messages.cpp - the protocol's builders, gathered into vectors.
#include "wire_messages.h"

#include <algorithm>
#include <cstring>

namespace kel::wire {

namespace {

using namespace keldbc;

// The part of a host-form Message from start to its length.
Bytes part(const std::uint8_t *message, std::size_t start) {
  // Reads the length while the message is still in host form, so the bytes run from start to the
  // message's own end rather than to the buffer's end.
  const std::size_t length = headerField(message, offset::kLength);
  return Bytes(message + start, message + length);
}

// A reply buffer whose payload a builder fills.
struct ReplyBuffer {
  std::uint8_t bytes[kMaxReplySize] = {};
  // length is the end offset a builder returns, counted from the buffer's start with the header
  // included: a return of kHeaderSize + 5 gives a 5-byte payload.
  Bytes payload(std::size_t length) const {
    return Bytes(bytes + kHeaderSize, bytes + length);
  }
};

} // namespace

// Sets every header field in host form and copies the body in untouched after kMinRequestSize.
// toWireForm runs only once all of it is in place.
Bytes wireRequest(std::uint16_t opcode, std::uint16_t requestId, const Bytes &body) {
  Bytes message(kMinRequestSize + body.size());
  std::copy(body.begin(), body.end(), message.begin() + kMinRequestSize);
  setHeaderField(message.data(), offset::kLength, static_cast<std::uint16_t>(message.size()));
  setHeaderField(message.data(), offset::kRequestId, requestId);
  setHeaderField(message.data(), offset::kOpcode, opcode);
  toWireForm(message.data());
  return message;
}

Bytes wireReply(std::uint16_t kind, std::uint16_t requestId, std::int32_t value,
                const Bytes &payload) {
  Bytes message(kHeaderSize + payload.size());
  setHeaderField(message.data(), offset::kLength, static_cast<std::uint16_t>(message.size()));
  setHeaderField(message.data(), offset::kRequestId, requestId);
  setHeaderField(message.data(), offset::kOpcode, kind);
  // The cast keeps the bit pattern, so a value of -2 is stored big-endian as FF FF FF FE.
  storeBE32(message.data() + offset::kValue, static_cast<std::uint32_t>(value));
  std::copy(payload.begin(), payload.end(), message.begin() + kHeaderSize);
  toWireForm(message.data());
  return message;
}

Bytes loginBody(bool loginFlag, bool recordMode, const std::string &database,
                const std::string &location, const std::string &user, const std::string &password) {
  const LoginFields fields{loginFlag, recordMode, database, location, user, password};
  std::uint8_t message[kMaxRequestSize];
  // A length of 0 means these fields cannot be built, and the body comes back empty.
  if (loginRequestLength(fields) == 0)
    return {};
  buildLoginRequest(message, fields);
  return part(message, kMinRequestSize);
}

Bytes numbersBody(std::initializer_list<std::int32_t> numbers) {
  Bytes body;
  for (std::int32_t number : numbers) {
    std::uint8_t field[4];
    // Numbers go in list order, four big-endian bytes each: {7, -1} gives 00 00 00 07 FF FF FF FF.
    storeBE32(field, static_cast<std::uint32_t>(number));
    body.insert(body.end(), field, field + 4);
  }
  return body;
}

Bytes textBody(std::int32_t statementId, const std::string &text) {
  // Longer texts than a request holds stay possible, for the tests of the
  // server's limits: the layout is the same at any length.
  Bytes message(textRequest::kOverhead + text.size(), 0);
  // The vector is laid out as a whole zeroed request so the protocol's offsets apply directly; the
  // header is cut off on return.
  storeBE32(message.data() + offset::kValue, static_cast<std::uint32_t>(statementId));
  std::copy(text.begin(), text.end(), message.begin() + textRequest::kText);
  return Bytes(message.begin() + kMinRequestSize, message.end());
}

Bytes columnPayload(const ColumnDescription &column) {
  ReplyBuffer reply;
  return reply.payload(buildColumnPayload(reply.bytes, column));
}

Bytes valuePayload(std::int8_t sqlType, const Bytes &value) {
  ReplyBuffer reply;
  return reply.payload(buildValuePayload(reply.bytes, sqlType, value.data(), value.size()));
}

Bytes cursorNamePayload(const std::string &name) {
  ReplyBuffer reply;
  return reply.payload(buildCursorNamePayload(reply.bytes, name));
}

std::size_t wireLength(const std::uint8_t *bytes, std::size_t size) {
  // Reads the length field as it travels; with fewer than offset::kRequestId bytes it gives 0
  // instead.
  return size < offset::kRequestId ? 0 : loadBE16(bytes + offset::kLength);
}

bool isFinalReply(const std::uint8_t *wireReply) {
  // Only a copy of the two kind bytes goes through scramble, so the caller's reply stays in wire
  // form.
  std::uint8_t kind[2] = {wireReply[offset::kOpcode], wireReply[offset::kOpcode + 1]};
  scramble(kind, 2); // the kind is the first scrambled field
  return loadBE16(kind) == REPLY_DONE;
}

} // namespace kel::wire
