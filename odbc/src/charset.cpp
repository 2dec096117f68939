/*
 * Converts text between the server's charset bytes and UTF-16. Decoding never fails, because each
 * malformed UTF-8 byte becomes U+FFFD. Encoding joins surrogate pairs into code points before
 * writing each one out, and its result says whether any character had to be replaced.
 */
#include "charset.h"

#include "connection_string.h"

namespace kelodbc {

bool findCharset(std::string_view name, Charset &out) {
  // Upper-casing first lets "utf-8" and "Latin1" match as well.
  std::string upper = upperAscii(name);
  if (upper == "UTF-8" || upper == "UTF8") {
    out = Charset::Utf8;
    return true;
  }
  if (upper == "ISO-8859-1" || upper == "ISO8859-1" || upper == "LATIN1" || upper == "LATIN-1") {
    out = Charset::Latin1;
    return true;
  }
  return false;
}

namespace {

void appendCodePoint(std::u16string &out, char32_t c) {
  // For U+1F600, subtracting 0x10000 leaves 0xF600; its top ten bits give 0xD83D and its low ten
  // bits give 0xDE00.
  if (c >= 0x10000) {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

void appendUtf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

} // namespace

std::u16string toUtf16(std::string_view text, Charset charset) {
  std::u16string out;
  out.reserve(text.size());
  if (charset == Charset::Latin1) {
    for (char c : text)
      out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
  }
  size_t i = 0;
  while (i < text.size()) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    // Stray continuation bytes and bytes from 0xF8 up get 4, which marks them invalid below.
    size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                                 : (lead & 0xF8) == 0xF0 ? 3 : 4;
    if (extra == 0) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    bool valid = extra < 4;
    // For C3 A9 the mask 0x1F keeps 3, and the loop then makes (3 << 6) | 0x29 = 0xE9.
    char32_t c = lead & (0x3F >> extra);
    for (size_t k = 1; valid && k <= extra; ++k) {
      if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80)
        valid = false;
      else
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms such as C0 80, values past U+10FFFF and encoded surrogates.
    if (valid && (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
      valid = false;
    if (!valid) {
      out += u'\uFFFD';
      // Only the lead byte is consumed, so each continuation byte after it yields its own U+FFFD.
      ++i;
      continue;
    }
    appendCodePoint(out, c);
    i += extra + 1;
  }
  return out;
}

bool fromUtf16(std::u16string_view text, Charset charset, std::string &out) {
  bool exact = true;
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
      exact = false;
    }
    if (charset == Charset::Latin1) {
      // In Latin-1 a replaced surrogate, by now U+FFFD, also ends up as '?'.
      if (c > 0xFF) {
        out += '?';
        exact = false;
      } else {
        out += static_cast<char>(c);
      }
    } else {
      appendUtf8(out, c);
    }
  }
  return exact;
}

} // namespace kelodbc
