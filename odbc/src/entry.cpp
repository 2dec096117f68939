#include "entry.h"

#include <cstring>

namespace kelodbc {

bool inputText(Diagnostics &diag, const SQLCHAR *text, SQLINTEGER length, std::string &out) {
  if (text == nullptr) {
    if (length != 0 && length != SQL_NTS) {
      addDiag(diag, "HY009");
      return false;
    }
    out.clear();
    return true;
  }
  if (length == SQL_NTS) {
    out = reinterpret_cast<const char *>(text);
    return true;
  }
  if (length < 0) {
    addDiag(diag, "HY090");
    return false;
  }
  out.assign(reinterpret_cast<const char *>(text), static_cast<size_t>(length));
  return true;
}

bool outputText(Diagnostics &diag, const std::string &text, SQLCHAR *buffer,
                SQLLEN bufferLength, SQLLEN *outLength) {
  if (bufferLength < 0) {
    addDiag(diag, "HY090");
    return false;
  }
  if (outLength != nullptr)
    *outLength = static_cast<SQLLEN>(text.size());
  if (buffer != nullptr && bufferLength > 0) {
    size_t room = static_cast<size_t>(bufferLength) - 1;
    size_t copied = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = 0;
  }
  if (buffer != nullptr && text.size() >= static_cast<size_t>(bufferLength))
    addDiag(diag, "01004");
  return true;
}

bool outputText(Diagnostics &diag, const std::string &text, SQLCHAR *buffer,
                SQLSMALLINT bufferLength, SQLSMALLINT *outLength) {
  SQLLEN full = 0;
  bool ok = outputText(diag, text, buffer, static_cast<SQLLEN>(bufferLength), &full);
  if (outLength != nullptr)
    *outLength = static_cast<SQLSMALLINT>(full > 32767 ? 32767 : full);
  return ok;
}

bool outputText(Diagnostics &diag, const std::string &text, SQLPOINTER buffer,
                SQLINTEGER bufferLength, SQLINTEGER *outLength) {
  SQLLEN full = 0;
  bool ok = outputText(diag, text, static_cast<SQLCHAR *>(buffer), static_cast<SQLLEN>(bufferLength), &full);
  if (outLength != nullptr)
    *outLength = static_cast<SQLINTEGER>(full);
  return ok;
}

} // namespace kelodbc
