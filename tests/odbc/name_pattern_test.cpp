/*
 * Checks the catalog name pattern helpers: matchesPattern against a table of names, patterns and
 * expected results that covers letter case, the % and _ wildcards and backslash escapes, and
 * hasWildcard and unescapePattern on an escaped underscore.
 */
#include "name_pattern.h"

#include <gtest/gtest.h>

using namespace kelodbc;

namespace {

TEST(NamePattern, MatchesAsCatalogArgumentsDo) {
  const struct {
    const char *name;
    const char *pattern;
    bool matches;
  } cases[] = {
      {"orders", "orders", true},   {"Orders", "ORDERS", true},     {"orders", "ord%", true},
      {"orders", "%", true},        {"", "%", true},                {"orders", "o_ders", true},
      {"order_lines", "order\\_lines", true}, {"orderXlines", "order\\_lines", false},
      {"orders", "order", false},   {"orders", "%r%s", true}, {"orders", "%s%s", false},       {"orders", "%x%", false},
      {"a%b", "a\\%b", true},       {"axb", "a\\%b", false},
  };
  // A failing case prints its name and pattern, and EXPECT_EQ lets the remaining cases still run.
  for (const auto &c : cases)
    EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " / " << c.pattern;
}

TEST(NamePattern, TellsPatternsFromNames) {
  EXPECT_TRUE(hasWildcard("order_lines"));
  EXPECT_FALSE(hasWildcard("order\\_lines"));
  EXPECT_EQ(unescapePattern("order\\_lines"), "order_lines");
}

} // namespace
