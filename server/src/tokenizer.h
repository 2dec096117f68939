// tokenizer.h - splits command text into tokens the way the backend reads it.
//
// The dialect translation works on these tokens, so a word inside a string
// literal, a quoted identifier or a comment is never mistaken for a clause.
// SQLite and PostgreSQL differ in a few lexical rules: PostgreSQL has
// dollar-quoted strings ($$...$$, $tag$...$tag$), escape strings (E'..'
// with backslash escapes), nested block comments, and no [..] or `..`
// quoted names.
#ifndef KELSERVER_TOKENIZER_H
#define KELSERVER_TOKENIZER_H

#include <string_view>
#include <vector>

namespace kelserver {

enum class SqlFlavor { Sqlite, Postgres };

enum class TokenKind {
  Space,       // white space
  Comment,     // -- to the end of the line, or /* ... */
  Word,        // keyword or plain identifier
  QuotedName,  // "...", [...] or `...`
  String,      // '...' (and PostgreSQL's E'...', $tag$...$tag$)
  Number,      // 12, 1.5e3, 0x1F
  DollarName,  // $NAME: a catalog after a qualifier, a parameter otherwise
  Parameter,   // ?, ?3, :name, @name
  Punctuation, // any other single character
};

struct Token {
  TokenKind kind;
  std::string_view text; // a view into the tokenized text
};

// Cuts text into tokens whose texts, joined, give text back exactly. An
// unterminated literal or comment runs to the end of the text; SQLite
// reports it when the statement is prepared.
std::vector<Token> tokenize(std::string_view text, SqlFlavor flavor = SqlFlavor::Sqlite);

// True for the tokens that carry no meaning: spaces and comments.
bool isBlank(const Token &token);

// Case-insensitive comparison of a token's text with an upper-case word.
bool isWord(const Token &token, std::string_view upperWord);

} // namespace kelserver

#endif
