/*
 * Tests three text passes over SQL: findMarkers gives the offsets of live ? markers,
 * substituteNulls writes NULL over chosen markers, and translateEscapes rewrites ODBC brace
 * escapes into plain SQL.
 */
#include "sql_text.h"

#include <gtest/gtest.h>

using namespace kelodbc;

namespace {

// Offsets are zero-based bytes, so "SELECT ?" gives 7. ?1 and $1 are not markers, a$b$ and $TAB
// are not dollar quotes, and $body$ ends only at the same tag. An unclosed literal or dollar quote
// hides everything after it.
TEST(SqlText, FindsMarkersOutsideLiteralsNamesAndComments) {
  const struct {
    const char *sql;
    std::vector<size_t> markers;
  } cases[] = {
      {"SELECT ?", {7}},
      {"SELECT '?', \"?\", [?], `?`, ?", {27}},
      {"SELECT 'it''s ?' , ?", {19}},
      {"SELECT ? -- ?\n, ?", {7, 16}},
      {"SELECT /* ? */ ?", {15}},
      {"SELECT ?1, ?", {11}},
      {"SELECT 'open ?", {}},
      {"SELECT $$ ? $$, ?", {16}},
      {"SELECT $body$ ?; $$ ? $body$, ?", {30}},
      {"SELECT a$b$, ?", {13}},
      {"SELECT $1, ?", {11}},
      {"SELECT * FROM db.$TAB WHERE x = ?", {32}},
      {"SELECT $open$ ?", {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(findMarkers(c.sql), c.markers) << c.sql;
}

// Offsets come from the original text, and each flag matches a marker in order; the quoted '?' is
// not a marker, so it is never touched.
TEST(SqlText, WritesNullParametersIntoTheText) {
  std::string sql = "INSERT INTO t VALUES (?, '?', ?, ?)";
  auto markers = findMarkers(sql);
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_EQ(substituteNulls(sql, markers, {false, true, false}), "INSERT INTO t VALUES (?, '?', NULL, ?)");
  EXPECT_EQ(substituteNulls(sql, markers, {true, true, true}), "INSERT INTO t VALUES (NULL, '?', NULL, NULL)");
}

// Escapes inside literals or dollar bodies stay as they are. Unknown kinds such as call, and an
// unclosed brace, pass through unchanged. Nested fn escapes unwrap from the inside out.
TEST(SqlText, TranslatesEscapeClauses) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"SELECT {d '2024-01-02'}", "SELECT '2024-01-02'"},
      {"SELECT {ts '2024-01-02 03:04:05'}, {t '03:04:05'}", "SELECT '2024-01-02 03:04:05', '03:04:05'"},
      {"SELECT {fn abs(-1)}", "SELECT abs(-1)"},
      {"SELECT {fn abs({fn round(1.5)})}", "SELECT abs(round(1.5))"},
      {"SELECT * FROM {oj a LEFT OUTER JOIN b ON a.x = b.x}", "SELECT * FROM a LEFT OUTER JOIN b ON a.x = b.x"},
      {"SELECT 1 WHERE 'a' LIKE 'a!%' {escape '!'}", "SELECT 1 WHERE 'a' LIKE 'a!%' ESCAPE '!'"},
      {"SELECT '{d 1}'", "SELECT '{d 1}'"},
      {"SELECT {call x}", "SELECT {call x}"},
      {"SELECT {unclosed", "SELECT {unclosed"},
      {"SELECT $$ {d 1} $$, {d '2024-01-02'}", "SELECT $$ {d 1} $$, '2024-01-02'"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(translateEscapes(c.in), c.out) << c.in;
}

} // namespace
