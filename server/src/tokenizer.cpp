// tokenizer.cpp - SQLite's and PostgreSQL's lexical rules, as far as the
// dialect needs them.
#include "tokenizer.h"

namespace kelserver {

namespace {

bool isIdentifierStart(unsigned char c) {
  // Every byte from 0x80 up counts as a letter, so UTF-8 encoded names stay one word.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isIdentifierPart(unsigned char c) {
  // '$' may continue a name but never start one.
  return isIdentifierStart(c) || isDigit(c) || c == '$';
}
bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Length of a quoted run starting at text[0] with opener, closed by closer;
// a doubled closer stands for itself when doubling is allowed.
std::size_t quotedLength(std::string_view text, char closer, bool doubling) {
  // Starts after the opener: for 'it''s' the doubled quote at index 3 is skipped and the closer at
  // 6 returns 7; an unterminated run takes the whole text.
  std::size_t i = 1;
  while (i < text.size()) {
    if (text[i] == closer) {
      if (doubling && i + 1 < text.size() && text[i + 1] == closer) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return text.size();
}

std::size_t numberLength(std::string_view text) {
  std::size_t i = 0;
  // After 0x every identifier character is taken, so 0x1G stays one token.
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    i = 2;
    while (i < text.size() && isIdentifierPart(static_cast<unsigned char>(text[i])))
      ++i;
    return i;
  }
  // Digits and dots in any mix, so 1.2.3 is one token.
  while (i < text.size() && (isDigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
    ++i;
  // An exponent counts only when a digit follows: for 1e+x the length is 1 and e+x is left to
  // later tokens.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
      ++j;
    if (j < text.size() && isDigit(static_cast<unsigned char>(text[j]))) {
      i = j;
      while (i < text.size() && isDigit(static_cast<unsigned char>(text[i])))
        ++i;
    }
  }
  return i;
}

// Returns the end index, not a count from from; called with 1 it is the whole token's length.
std::size_t nameLength(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && isIdentifierPart(static_cast<unsigned char>(text[i])))
    ++i;
  return i;
}

// Length of an E'..' string from its quote at text[0]: a backslash escapes
// the next character, a doubled quote stands for itself.
std::size_t escapeStringLength(std::string_view text) {
  std::size_t i = 1;
  while (i < text.size()) {
    // A backslash skips the next character even past the end, so 'a\'b' runs to its final quote,
    // giving 6.
    if (text[i] == '\\') {
      i += 2;
      continue;
    }
    if (text[i] == '\'') {
      if (i + 1 < text.size() && text[i + 1] == '\'')
        i += 2;
      else
        return i + 1;
      continue;
    }
    ++i;
  }
  return text.size();
}

// Length of the tag "$name$" or "$$" at text[0], or 0 when none starts there.
std::size_t dollarTagLength(std::string_view text) {
  if (text.size() < 2 || text[0] != '$')
    return 0;
  std::size_t i = 1;
  // A digit right after '$' leaves i at 1 on a non-'$', giving 0; "$$" gives 2 and "$ab$" gives 4.
  if (!isDigit(static_cast<unsigned char>(text[1]))) {
    while (i < text.size() && text[i] != '$' &&
           (isIdentifierStart(static_cast<unsigned char>(text[i])) ||
            isDigit(static_cast<unsigned char>(text[i]))))
      ++i;
  }
  return i < text.size() && text[i] == '$' ? i + 1 : 0;
}

// Length of a block comment at text[0]; PostgreSQL's nest.
std::size_t nestedCommentLength(std::string_view text) {
  std::size_t depth = 0, i = 0;
  while (i + 1 < text.size()) {
    if (text[i] == '/' && text[i + 1] == '*') {
      ++depth;
      i += 2;
    } else if (text[i] == '*' && text[i + 1] == '/') {
      i += 2;
      if (--depth == 0)
        return i;
    } else {
      ++i;
    }
  }
  return text.size();
}

// PostgreSQL's tokens that SQLite reads otherwise; length 0 when text[0]
// starts none of them.
Token nextPostgres(std::string_view text) {
  const auto c = static_cast<unsigned char>(text[0]);
  const unsigned char d = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
  if (c == '/' && d == '*')
    return Token{TokenKind::Comment, text.substr(0, nestedCommentLength(text))};
  if ((c == 'e' || c == 'E') && d == '\'')
    return Token{TokenKind::String, text.substr(0, 1 + escapeStringLength(text.substr(1)))};
  if (c == '$') {
    const std::size_t tag = dollarTagLength(text);
    if (tag > 0) {
      // The closing tag must equal the opening one: in "$x$ a $y$ b $x$" the string ends at the
      // second $x$; with none it runs to the end.
      const std::size_t end = text.find(text.substr(0, tag), tag);
      return Token{TokenKind::String,
                   text.substr(0, end == std::string_view::npos ? text.size() : end + tag)};
    }
  }
  // Single punctuation here, so next() never reads them as quoted names.
  if (c == '[' || c == '`')
    return Token{TokenKind::Punctuation, text.substr(0, 1)};
  if (c == ':' && d == ':')
    return Token{TokenKind::Punctuation, text.substr(0, 2)};
  // An empty token tells tokenize to fall back to next().
  return Token{TokenKind::Space, {}};
}

Token next(std::string_view text) {
  // text is never empty here, since tokenize calls this only while text remains.
  const auto c = static_cast<unsigned char>(text[0]);
  const unsigned char d = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
  auto make = [&](TokenKind kind, std::size_t length) { return Token{kind, text.substr(0, length)}; };

  if (isSpace(c)) {
    std::size_t i = 1;
    while (i < text.size() && isSpace(static_cast<unsigned char>(text[i])))
      ++i;
    return make(TokenKind::Space, i);
  }
  // A line comment stops before the newline, which becomes a Space token.
  if (c == '-' && d == '-') {
    const std::size_t end = text.find('\n');
    return make(TokenKind::Comment, end == std::string_view::npos ? text.size() : end);
  }
  if (c == '/' && d == '*') {
    const std::size_t end = text.find("*/", 2);
    return make(TokenKind::Comment, end == std::string_view::npos ? text.size() : end + 2);
  }
  if (c == '\'')
    return make(TokenKind::String, quotedLength(text, '\'', true));
  if (c == '"')
    return make(TokenKind::QuotedName, quotedLength(text, '"', true));
  if (c == '`')
    return make(TokenKind::QuotedName, quotedLength(text, '`', true));
  if (c == '[')
    return make(TokenKind::QuotedName, quotedLength(text, ']', false));
  // ".5" starts a number; a lone dot is punctuation.
  if (isDigit(c) || (c == '.' && isDigit(d)))
    return make(TokenKind::Number, numberLength(text));
  if (isIdentifierStart(c)) {
    // X'..' is a blob literal, one token.
    if ((c == 'x' || c == 'X') && d == '\'')
      return make(TokenKind::String, 1 + quotedLength(text.substr(1), '\'', true));
    return make(TokenKind::Word, nameLength(text, 1));
  }
  // '$' before a letter is a DollarName; any other '$' falls through to punctuation.
  if (c == '$' && isIdentifierStart(d))
    return make(TokenKind::DollarName, nameLength(text, 1));
  // '?' with any digits after it, so ?12 is one Parameter of length 3.
  if (c == '?') {
    std::size_t i = 1;
    while (i < text.size() && isDigit(static_cast<unsigned char>(text[i])))
      ++i;
    return make(TokenKind::Parameter, i);
  }
  // A bare ':' or '@' is punctuation.
  if ((c == ':' || c == '@') && (isIdentifierStart(d) || isDigit(d)))
    return make(TokenKind::Parameter, nameLength(text, 1));
  return make(TokenKind::Punctuation, 1);
}

} // namespace

// Every token returned has length at least 1, so the loop always advances; PostgreSQL tokens are
// tried first.
std::vector<Token> tokenize(std::string_view text, SqlFlavor flavor) {
  std::vector<Token> tokens;
  while (!text.empty()) {
    Token token{TokenKind::Space, {}};
    if (flavor == SqlFlavor::Postgres)
      token = nextPostgres(text);
    if (token.text.empty())
      token = next(text);
    tokens.push_back(token);
    text.remove_prefix(token.text.size());
  }
  return tokens;
}

bool isBlank(const Token &token) {
  return token.kind == TokenKind::Space || token.kind == TokenKind::Comment;
}

// Only ASCII a-z are folded, so upperWord must already be upper case: "select" matches SELECT.
bool isWord(const Token &token, std::string_view upperWord) {
  if (token.kind != TokenKind::Word || token.text.size() != upperWord.size())
    return false;
  for (std::size_t i = 0; i < upperWord.size(); ++i) {
    char c = token.text[i];
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    if (c != upperWord[i])
      return false;
  }
  return true;
}

} // namespace kelserver
