// postgres_sql_state.h - PostgreSQL's errors as the server's ODBC-style errors.
#ifndef KELSERVER_POSTGRES_SQL_STATE_H
#define KELSERVER_POSTGRES_SQL_STATE_H

#include <string_view>

namespace kelserver {

// The SQLSTATE that the SQLite backend gives for the situation that
// PostgreSQL reports with postgresState (PG_DIAG_SQLSTATE, five
// characters): syntax and access rule violations 37000, missing table
// S0002, missing column S0022, existing table S0001, constraints 23000,
// serialization failure and deadlock 40001, cancellation S1008, lost
// sessions 08S01, out of memory S1001, refused logins 28000 and 08004, and
// so on; a code PostgreSQL shares with the ODBC reference keeps its value.
// An unlisted code takes its class's SQLSTATE, and S1000 when its class is
// unlisted too (or the text is not five characters).
const char *sqlStateForPostgres(std::string_view postgresState);

} // namespace kelserver

#endif
