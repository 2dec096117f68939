/*
 * Moves text between application buffers and the driver's std::string values, following the ODBC
 * length conventions of SQL_NTS, explicit lengths and truncation with 01004. Narrow text is copied
 * byte for byte. Wide text goes through UTF-16, converted with fromUtf16 and toUtf16 for the
 * connection's charset and read or written two bytes at a time through loadApp and storeApp.
 * Failures are reported as SQLSTATEs added to the caller's Diagnostics, which runEntry later turns
 * into a return code.
 */
#include "entry.h"

#include "app_memory.h"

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
  // SQL_NTS reads up to the application's zero terminator.
  if (length == SQL_NTS) {
    out = reinterpret_cast<const char *>(text);
    return true;
  }
  if (length < 0) {
    addDiag(diag, "HY090");
    return false;
  }
  // An explicit length copies exactly that many bytes, embedded zero bytes included.
  out.assign(reinterpret_cast<const char *>(text), static_cast<size_t>(length));
  return true;
}

// *outLength always gets the full length, so an application can call again with a larger buffer.
// Example: "hello" into bufferLength 4 gives "hel" plus a terminator, *outLength 5, and 01004.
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
  // The same test also flags a non-null buffer of length 0, because nothing of the text fits
  // there.
  if (buffer != nullptr && text.size() >= static_cast<size_t>(bufferLength))
    addDiag(diag, "01004");
  return true;
}

// The reported length is clamped to 32767 so a long text cannot wrap into a negative SQLSMALLINT.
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

// out is cleared first, so every failure path leaves it empty rather than holding the previous
// value.
bool inputWide(Diagnostics &diag, const SQLWCHAR *text, SQLINTEGER length, Charset charset, std::string &out) {
  out.clear();
  if (text == nullptr) {
    if (length != 0 && length != SQL_NTS) {
      addDiag(diag, "HY009");
      return false;
    }
    return true;
  }
  if (length < 0 && length != SQL_NTS) {
    addDiag(diag, "HY090");
    return false;
  }
  const char *in = reinterpret_cast<const char *>(text);
  std::u16string wide;
  // With SQL_NTS the loop runs until a zero unit. Otherwise length counts UTF-16 units, each two
  // bytes from in.
  for (size_t i = 0; length == SQL_NTS || i < static_cast<size_t>(length); ++i) {
    char16_t unit = loadApp<char16_t>(in + 2 * i);
    if (length == SQL_NTS && unit == 0)
      break;
    wide += unit;
  }
  if (!fromUtf16(wide, charset, out)) {
    addDiag(diag, "22018");
    return false;
  }
  return true;
}

size_t outputWide(const std::string &text, Charset charset, SQLWCHAR *buffer, SQLLEN roomUnits, bool &cut) {
  static_assert(sizeof(SQLWCHAR) == 2, "SQLWCHAR holds one UTF-16 unit");
  std::u16string wide = toUtf16(text, charset);
  cut = false;
  if (buffer == nullptr)
    return wide.size();
  // With no room even for a terminator, nothing is written and the call counts as cut.
  if (roomUnits <= 0) {
    cut = true;
    return wide.size();
  }
  size_t copied = wide.size();
  // Example: 5 units into roomUnits 5 keeps 4 and the terminator. If unit 4 is a high surrogate,
  // only 3 are kept.
  if (copied >= static_cast<size_t>(roomUnits)) {
    cut = true;
    copied = static_cast<size_t>(roomUnits) - 1;
    // Half a surrogate pair is no character.
    if (copied > 0 && wide[copied - 1] >= 0xD800 && wide[copied - 1] <= 0xDBFF)
      --copied;
  }
  char *out = reinterpret_cast<char *>(buffer);
  for (size_t i = 0; i < copied; ++i)
    storeApp<char16_t>(out + 2 * i, wide[i]);
  storeApp<char16_t>(out + 2 * copied, u'\0');
  return wide.size();
}

} // namespace kelodbc
