// SQLite's errors and the SQLSTATEs they go out with.
#include "sql_state.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace kelserver {
namespace {

// Each case pairs an SQLite result code with a message. For SQLITE_ERROR the message picks the
// state, e.g. "no such table: t" gives S0002, while unmatched text such as "something else" falls
// back to S1000. Other codes, including extended ones, are mapped by code.
TEST(SqlState, FollowsResultCodeThenMessage) {
  const struct {
    int code;
    const char *message;
    const char *sqlState;
  } cases[] = {
      {SQLITE_ERROR, "near \"SELEC\": syntax error", "37000"},
      {SQLITE_ERROR, "incomplete input", "37000"},
      {SQLITE_ERROR, "no such table: t", "S0002"},
      {SQLITE_ERROR, "no such column: c", "S0022"},
      {SQLITE_ERROR, "table t already exists", "S0001"},
      {SQLITE_ERROR, "index i already exists", "S0011"},
      {SQLITE_ERROR, "no such index: i", "S0012"},
      {SQLITE_ERROR, "duplicate column name: a", "S0021"},
      {SQLITE_ERROR, "table t has 2 columns but 3 values were supplied", "21S01"},
      {SQLITE_ERROR, "2 values for 3 columns", "21S01"},
      {SQLITE_ERROR, "something else", "S1000"},
      {SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: t.a", "23000"},
      {SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: t.a", "23000"},
      {SQLITE_BUSY, "database is locked", "40001"},
      {SQLITE_LOCKED_SHAREDCACHE, "database table is locked", "40001"},
      {SQLITE_INTERRUPT, "interrupted", "S1008"},
      {SQLITE_TOOBIG, "string or blob too big", "22001"},
      {SQLITE_IOERR_READ, "disk I/O error", "S1000"},
  };
  // The code and the message are printed with a failure so the case that failed can be found.
  for (const auto &c : cases)
    EXPECT_STREQ(sqlStateFor(c.code, c.message), c.sqlState) << c.code << " " << c.message;
}

} // namespace
} // namespace kelserver
