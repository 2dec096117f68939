// PostgreSQL's errors and the SQLSTATEs they go out with.
#include "postgres_sql_state.h"

#include <gtest/gtest.h>

namespace kelserver {
namespace {

TEST(PostgresSqlState, CodesThenClassesThenGeneralError) {
  const struct {
    const char *postgres;
    const char *sqlState;
  } cases[] = {
      {"42601", "37000"}, // syntax error
      {"42883", "37000"}, // undefined function: its class
      {"42501", "37000"}, // insufficient privilege
      {"25006", "37000"}, // read-only transaction
      {"42P01", "S0002"},
      {"3F000", "S0002"},
      {"42703", "S0022"},
      {"42P07", "S0001"},
      {"42701", "S0021"},
      {"23505", "23000"},
      {"23502", "23000"},
      {"23503", "23000"},
      {"40002", "23000"},
      {"40001", "40001"},
      {"40P01", "40001"},
      {"55P03", "40001"},
      {"22001", "22001"},
      {"22003", "22003"},
      {"22012", "22012"},
      {"22P02", "22018"},
      {"22007", "22018"},
      {"22008", "22008"},
      {"22023", "22005"}, // another data exception: its class
      {"57014", "S1008"},
      {"57P01", "08S01"},
      {"57P02", "08S01"},
      {"08006", "08S01"},
      {"08P01", "08S01"},
      {"53200", "S1001"},
      {"53300", "08004"},
      {"57P03", "08004"},
      {"3D000", "08004"},
      {"28000", "28000"},
      {"28P01", "28000"},
      {"25P02", "25000"},
      {"53100", "S1000"}, // disk full: no class of its own
      {"XX000", "S1000"},
      {"P0001", "S1000"},
      {"", "S1000"},
      {"42", "S1000"},
      {"426011", "S1000"},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(sqlStateForPostgres(c.postgres), c.sqlState) << c.postgres;
}

} // namespace
} // namespace kelserver
