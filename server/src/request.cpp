// request.cpp - validating and reading requests.
#include "request.h"

namespace kelserver {

namespace {

using namespace keldbc;

// Each reader is bounded by request.length, not by the size of the bytes array.
MessageReader readerOf(const Request &request) {
  return MessageReader(request.bytes, request.length);
}

} // namespace

// The checks run in this order so each one can rely on the one before. A minLength of 0 marks an
// unknown opcode. The length check comes before any text is read. pastText returning 0 means no
// terminator was found. A login is parsed whole because it holds several texts.
const char *requestProblem(const Request &request) {
  const OpcodeFacts facts = opcodeFacts(request.opcode);
  if (facts.minLength == 0)
    return "unknown opcode";
  if (request.length < facts.minLength)
    return "too short for its opcode";
  if (facts.carriesText && readerOf(request).pastText(textRequest::kText) == 0)
    return "unterminated text";
  LoginFields fields;
  if (request.opcode == DBC_CONNECT && !readLoginRequest(readerOf(request), &fields))
    return "unterminated login text";
  return nullptr;
}

// Does no bounds check of its own; it relies on requestProblem having accepted the length.
std::int32_t requestNumber(const Request &request, std::size_t offset) {
  return readerOf(request).int32At(offset);
}

std::string_view requestText(const Request &request) {
  return readerOf(request).terminatedText(textRequest::kText);
}

LoginFields loginFields(const Request &request) {
  LoginFields fields;
  readLoginRequest(readerOf(request), &fields);
  return fields;
}

} // namespace kelserver
