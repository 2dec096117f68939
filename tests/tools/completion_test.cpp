// completion_test.cpp - what Tab offers where.
#include "completion.h"

#include <gtest/gtest.h>

namespace kelsql {
namespace {

using Words = std::vector<std::string>;

TEST(Completion, OffersWhatFitsThePlace) {
  CatalogNames names;
  names.loaded = true;
  names.tables = {"orders", "order_lines", "products"};
  names.columns = {"id", "ordered_at", "price"};
  const struct {
    const char *line; // the word to complete is the line's last
    Words offered;
  } cases[] = {
      {"\\d", {"\\d", "\\d+", "\\dt", "\\dv"}},
      {"\\ti", {"\\timing"}},
      {"\\d ord", {"order_lines", "orders"}},
      {"\\d+ ", {"order_lines", "orders", "products"}},
      {"SELECT * FROM ", {"order_lines", "orders", "products"}},
      {"select * from p", {"products"}},
      {"INSERT INTO o", {"order_lines", "orders"}},
      {"sel", {"select"}},
      {"SEL", {"SELECT"}},
      {"SELECT pr", {"price", "primary", "products"}},
      {"SELECT ord", {"order", "order_lines", "ordered_at", "orders"}},
      {"SELECT ", {}},
      {"SELECT 1 \\d", {}},
      {"SELECT zzz", {}},
  };
  // Offers come sorted and follow the case of the word. So sel gives select, SEL gives SELECT, and
  // SELECT pr mixes the column price, the keyword primary and the table products.
  for (const auto &c : cases) {
    const std::string line = c.line;
    // The word starts after the last space, or at 0: for \d ord the start is 3 and the word is
    // ord.
    const std::size_t start = line.find_last_of(' ') == std::string::npos ? 0 : line.find_last_of(' ') + 1;
    // An empty word after SELECT gets nothing, and \d offers meta commands only at the start of a
    // line.
    EXPECT_EQ(completions(line, start, line.substr(start), names), c.offered) << c.line;
  }
}

// A file name is wanted as the first argument of \i, \o and \I, and after the from or to of \copy
// in either case. After \i a and a space it is no longer wanted.
TEST(Completion, FileNamesWhereAFileIsExpected) {
  const struct {
    const char *line; // completing at its end
    bool file;
  } cases[] = {
      {"\\i ", true},          {"\\o ", true},           {"\\I scr", true},
      {"\\copy t from ", true}, {"\\copy t TO o", true},  {"\\copy ", false},
      {"\\copy t ", false},     {"\\d ", false},          {"SELECT * FROM ", false},
      {"\\i a ", false},
  };
  for (const auto &c : cases) {
    const std::string line = c.line;
    // A trailing space puts the start at the line's end, an empty word: for "\i " the start is 3.
    const std::size_t start = line.back() == ' ' ? line.size() : line.find_last_of(' ') + 1;
    EXPECT_EQ(fileNameExpected(line, start), c.file) << c.line;
  }
}

} // namespace
} // namespace kelsql
