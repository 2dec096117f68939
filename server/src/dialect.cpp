// dialect.cpp - token-level translation of the dialect into the backend's SQL.
#include "dialect.h"

#include "catalog.h"
#include "plain_name.h"
#include "tokenizer.h"

#include <sqlite3.h>

#include <cstddef>
#include <vector>

namespace kelserver {

namespace {

// A dialect comparison word and the backend operator that replaces it.
struct Comparison {
  const char *word;
  const char *symbol;
};
// Searched in order by replaceWords; a word matches at most one entry, since the six words differ.
constexpr Comparison kComparisons[] = {{"EQ", "="},  {"NE", "<>"}, {"LT", "<"},
                                       {"LE", "<="}, {"GT", ">"},  {"GE", ">="}};

// Keywords that stand for a value, and so can end or begin an operand.
constexpr const char *kValueKeywords[] = {"NULL", "CURRENT_DATE", "CURRENT_TIME",
                                          "CURRENT_TIMESTAMP"};
// Keywords that can only begin an operand.
constexpr const char *kLeadingKeywords[] = {"NOT", "CASE", "EXISTS", "CAST", "RAISE"};

// Decided by SQLite's own keyword list for every flavor, PostgreSQL included.
bool isKeyword(const Token &token) {
  return sqlite3_keyword_check(token.text.data(), static_cast<int>(token.text.size())) != 0;
}

// A linear scan of a keyword table, with isWord deciding the match for each entry.
bool isOneOf(const Token &token, const char *const *words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (isWord(token, words[i]))
      return true;
  return false;
}

bool isValueKeyword(const Token &token) {
  return isOneOf(token, kValueKeywords, std::size(kValueKeywords));
}

// A word that can stand as an operand: any non-keyword (a name or a function), a value keyword, or
// TABLE once the command reads a catalog, because replaceWords then turns TABLE into a quoted
// column name.
bool isOperandWord(const Token &token, bool readsCatalog) {
  return !isKeyword(token) || isValueKeyword(token) || (readsCatalog && isWord(token, "TABLE"));
}

// Whether token can be the last one of an operand, so that a comparison word may follow it. That
// is a literal, name or parameter, an operand word, END closing a CASE, or a closing parenthesis.
bool endsOperand(const Token &token, bool readsCatalog) {
  switch (token.kind) {
  case TokenKind::Number:
  case TokenKind::String:
  case TokenKind::QuotedName:
  case TokenKind::Parameter:
  case TokenKind::DollarName:
    return true;
  case TokenKind::Word:
    return isOperandWord(token, readsCatalog) || isWord(token, "END");
  case TokenKind::Punctuation:
    return token.text == ")";
  default:
    return false;
  }
}

// Whether token can open the operand after a comparison word. The same kinds as endsOperand count,
// but an opening parenthesis, a unary sign or a keyword such as NOT or CASE take the place of END
// and ")".
bool beginsOperand(const Token &token, bool readsCatalog) {
  switch (token.kind) {
  case TokenKind::Number:
  case TokenKind::String:
  case TokenKind::QuotedName:
  case TokenKind::Parameter:
  case TokenKind::DollarName:
    return true;
  case TokenKind::Word:
    return isOperandWord(token, readsCatalog) ||
           isOneOf(token, kLeadingKeywords, std::size(kLeadingKeywords));
  case TokenKind::Punctuation:
    return token.text == "(" || token.text == "-" || token.text == "+";
  default:
    return false;
  }
}

// The text of a string literal or quoted name without its quotes.
std::string unquote(std::string_view text) {
  // Too short to hold both quotes, so it is returned as it is.
  if (text.size() < 2)
    return std::string(text);
  // A bracketed name closes with ]; any other quoted text closes with the character it opens with.
  const char closer = text.front() == '[' ? ']' : text.front();
  std::string result;
  // Copies everything between the first and last characters, and a doubled closer counts once, so
  // 'it''s' gives it's. Brackets have no doubling rule here, so ]] is kept as two characters.
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    result += text[i];
    if (text[i] == closer && text[i + 1] == closer && closer != ']')
      ++i;
  }
  return result;
}

// A number token of plain digits from 1 to 2000 (SQLite's column limit), or 0.
int columnNumber(const Token &token) {
  // More than four characters cannot be a number up to 2000. Leading zeros are accepted, so 0042
  // gives 42.
  if (token.kind != TokenKind::Number || token.text.size() > 4)
    return 0;
  int n = 0;
  for (char c : token.text) {
    if (c < '0' || c > '9')
      return 0;
    n = n * 10 + (c - '0');
  }
  // Values from 2001 to 9999, and 0 itself, come back as 0, which callers read as no column.
  return n <= 2000 ? n : 0;
}

// The tokens with one output text each; a replaced run keeps its first
// token's slot and empties the others.
struct Work {
  // Every token from the tokenizer, blanks included, in text order.
  std::vector<Token> tokens;
  // One text per token, concatenated by translate; each starts as the token's own text.
  std::vector<std::string> output;
  std::vector<std::size_t> significant; // indexes of the non-blank tokens
  std::vector<bool> replaced;           // by significant index

  // Empties every output slot from the first to the last significant token, blanks between them
  // included, and puts text in the first. The significant tokens are marked so that replaceWords
  // leaves them alone.
  void replace(std::size_t firstSignificant, std::size_t lastSignificant, std::string text) {
    const std::size_t from = significant[firstSignificant];
    const std::size_t to = significant[lastSignificant];
    for (std::size_t i = from; i <= to; ++i)
      output[i].clear();
    output[from] = std::move(text);
    for (std::size_t s = firstSignificant; s <= lastSignificant; ++s)
      replaced[s] = true;
  }
  // Takes a significant index, not a token index; every pattern search goes through it, so blank
  // tokens never break a match.
  const Token &at(std::size_t s) const { return tokens[significant[s]]; }
};

// Matches the five significant tokens FORMAT COL n NAME 'text' and records text under n, where a
// later clause for the same n overwrites an earlier one. A clause whose n is not a plain column
// number stays in the SQL for the backend to reject.
void takeFormatClauses(Work &work, Translation *out) {
  const std::size_t n = work.significant.size();
  for (std::size_t s = 0; s + 4 < n; ++s) {
    if (!isWord(work.at(s), "FORMAT") || !isWord(work.at(s + 1), "COL") ||
        !isWord(work.at(s + 3), "NAME") || work.at(s + 4).kind != TokenKind::String)
      continue;
    const int column = columnNumber(work.at(s + 2));
    if (column == 0)
      continue;
    out->columnNames[column] = unquote(work.at(s + 4).text);
    // Replaced by one space rather than nothing, so the tokens on either side cannot run together.
    work.replace(s, s + 4, " ");
    // Together with the loop's own step, this moves past the clause's last token.
    s += 4;
  }
}

// Each run of a word or quoted qualifier, a dot and a dollar name becomes a subquery. The first
// unknown catalog or foreign qualifier stops the whole translation with failure, and out may by
// then already hold column names.
bool replaceCatalogs(Work &work, std::string_view databaseName, const DialectRules &rules,
                     Translation *out, Failure *failure) {
  for (std::size_t s = 2; s < work.significant.size(); ++s) {
    const Token &qualifier = work.at(s - 2);
    if (work.at(s).kind != TokenKind::DollarName || work.at(s - 1).text != "." ||
        (qualifier.kind != TokenKind::Word && qualifier.kind != TokenKind::QuotedName))
      continue;
    // The name after the dollar is upper-cased, so db.$tab and db.$TAB ask for the same catalog.
    const std::string name = upperCase(work.at(s).text.substr(1));
    // Without a catalogQuery rule, every catalog is unknown.
    const std::string query = rules.catalogQuery ? rules.catalogQuery(name, databaseName) : "";
    if (query.empty()) {
      *failure = failureOf(errors::kNoSuchCatalog, "$" + name);
      return false;
    }
    const std::string database = qualifier.kind == TokenKind::QuotedName
                                     ? unquote(qualifier.text)
                                     : std::string(qualifier.text);
    // The qualifier must name the connected database, compared after foldCase; a quoted qualifier
    // is unquoted first.
    if (foldCase(database) != foldCase(databaseName)) {
      *failure = failureOf(errors::kOtherDatabase, database);
      return false;
    }
    // For example, mydb.$tab becomes (query) AS "$TAB", so the subquery carries the catalog's name
    // as its alias.
    work.replace(s - 2, s, "(" + query + ") AS \"$" + name + "\"");
    // Read by replaceWords, which then quotes TABLE and the catalog columns.
    out->readsCatalog = true;
  }
  return true;
}

// A catalog column's name where the backend would fold it: not a function
// called so, nor DOUBLE PRECISION.
bool isFoldedCatalogColumn(const Work &work, std::size_t s, const DialectRules &rules) {
  // With no isCatalogColumn rule, no catalog column is quoted.
  if (!rules.isCatalogColumn || !rules.isCatalogColumn(work.at(s).text))
    return false;
  // A word followed by "(" is a function call of the same name and is left alone.
  if (s + 1 < work.significant.size() && work.at(s + 1).text == "(")
    return false;
  // After DOUBLE, the word is part of the type DOUBLE PRECISION.
  return s == 0 || !isWord(work.at(s - 1), "DOUBLE");
}

// Rewrites single words in place and skips any word inside a replaced run. When the command reads
// a catalog, the TABLE and catalog-column rules come first and end that word's turn.
void replaceWords(Work &work, bool readsCatalog, const DialectRules &rules) {
  const std::size_t n = work.significant.size();
  for (std::size_t s = 0; s < n; ++s) {
    const Token &token = work.at(s);
    if (token.kind != TokenKind::Word || work.replaced[s])
      continue;
    if (readsCatalog && isWord(token, "TABLE")) {
      // Quoted so that TABLE, a reserved word, can name the catalog's column.
      work.output[work.significant[s]] = "\"TABLE\"";
      continue;
    }
    if (readsCatalog && isFoldedCatalogColumn(work, s, rules)) {
      // Quoted in upper case, so a backend that folds unquoted names still finds the catalog's
      // upper-case column.
      work.output[work.significant[s]] = "\"" + upperCase(token.text) + "\"";
      continue;
    }
    // A comparison word is replaced only between an operand's end and the next operand's start. So
    // a EQ b gives a = b, while EQ right after SELECT or after a comma stays a word.
    if (s == 0 || s + 1 == n || !endsOperand(work.at(s - 1), readsCatalog) ||
        !beginsOperand(work.at(s + 1), readsCatalog))
      continue;
    for (const Comparison &comparison : kComparisons)
      if (isWord(token, comparison.word))
        work.output[work.significant[s]] = comparison.symbol;
  }
}

// PostgreSQL's placeholders: ? is the next of $1, $2, ...; ?NNN is $NNN.
void numberPlaceholders(Work &work) {
  // Only a bare ? advances the count, and ?NNN keeps its own number, so ? ?3 ? gives $1 $3 $2.
  // Parameters that do not start with ? pass through unchanged.
  int next = 0;
  for (std::size_t s = 0; s < work.significant.size(); ++s) {
    const Token &token = work.at(s);
    if (token.kind != TokenKind::Parameter || token.text[0] != '?')
      continue;
    const std::string number =
        token.text.size() > 1 ? std::string(token.text.substr(1)) : std::to_string(++next);
    work.output[work.significant[s]] = "$" + number;
  }
}

} // namespace

// The SQLite backend's rules: the default SQLite flavor, catalog.h's catalogQuery and no quoted
// catalog columns.
bool translate(std::string_view text, std::string_view databaseName, Translation *out,
               Failure *failure) {
  DialectRules rules;
  rules.catalogQuery = catalogQuery;
  return translate(text, databaseName, rules, out, failure);
}

bool translate(std::string_view text, std::string_view databaseName, const DialectRules &rules,
               Translation *out, Failure *failure) {
  // The order of the passes matters. Format clauses come out first, the catalog pass then sets
  // readsCatalog, which replaceWords needs, and placeholders are numbered last.
  Work work;
  work.tokens = tokenize(text, rules.flavor);
  for (std::size_t i = 0; i < work.tokens.size(); ++i) {
    work.output.emplace_back(work.tokens[i].text);
    if (!isBlank(work.tokens[i]))
      work.significant.push_back(i);
  }
  // No run is replaced yet; replace marks runs by significant index.
  work.replaced.assign(work.significant.size(), false);
  *out = Translation{};
  takeFormatClauses(work, out);
  if (!replaceCatalogs(work, databaseName, rules, out, failure))
    return false;
  replaceWords(work, out->readsCatalog, rules);
  if (rules.flavor == SqlFlavor::Postgres)
    numberPlaceholders(work);
  // Blank tokens keep their text, so spacing and comments survive outside replaced runs.
  for (const std::string &piece : work.output)
    out->sql += piece;
  return true;
}

} // namespace kelserver
