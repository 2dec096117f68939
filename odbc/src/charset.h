// The character set of the server's texts, and the conversions between it
// and the UTF-16 of the wide C type. The ANSI interface passes bytes through
// unchanged: an application's narrow texts are taken to be in the same set.
#ifndef KELODBC_CHARSET_H
#define KELODBC_CHARSET_H

#include <string>
#include <string_view>

namespace kelodbc {

enum class Charset { Utf8, Latin1 };

// Finds the charset a CHARSET value names (UTF-8, UTF8; ISO-8859-1,
// LATIN1), ignoring case. False for any other name.
bool findCharset(std::string_view name, Charset &out);

// Decodes text to UTF-16. Bytes that are not valid UTF-8 each become
// U+FFFD, so no input is refused.
std::u16string toUtf16(std::string_view text, Charset charset);

// Encodes UTF-16 text. Unpaired surrogates become U+FFFD in UTF-8; a
// character Latin-1 cannot hold becomes '?'. Returns false when any such
// replacement was made.
bool fromUtf16(std::u16string_view text, Charset charset, std::string &out);

} // namespace kelodbc

#endif
