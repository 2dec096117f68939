// postgres_cluster.h - the throwaway PostgreSQL cluster that the "postgres"
// test fixture starts (scripts/postgres-cluster.sh), seen from a test.
#ifndef KEL_TEST_POSTGRES_CLUSTER_H
#define KEL_TEST_POSTGRES_CLUSTER_H

#include <string>

namespace kel::test {

struct PostgresCluster {
  std::string dir;
  int port = 0;
  std::string adminConninfo; // superuser kel_admin over the Unix socket
  std::string conninfo;      // 127.0.0.1 and the port: for kelserver --postgres
};

// Reads the state file of the cluster started for this test run. False,
// with why, when there is none (the test was run outside its fixture).
bool findPostgresCluster(PostgresCluster *cluster, std::string *why);

// Reads the state file that scripts/postgres-cluster.sh start wrote. False,
// with why, when it is missing or incomplete.
bool readPostgresCluster(const std::string &stateFile, PostgresCluster *cluster, std::string *why);

// Runs sql (one or more commands) as the superuser in database (empty:
// "postgres"). False with PostgreSQL's message in *error.
bool adminExec(const PostgresCluster &cluster, const std::string &database,
               const std::string &sql, std::string *error);

// Makes role a login role with password, or gives an existing one that
// password. Safe to run from several test processes at once.
bool ensureLoginRole(const PostgresCluster &cluster, const std::string &role,
                     const std::string &password, std::string *error);

// Drops database if it exists (closing its sessions) and makes it anew,
// empty and owned by owner.
bool makeEmptyDatabase(const PostgresCluster &cluster, const std::string &database,
                       const std::string &owner, std::string *error);

// A quoted identifier for SQL: double quotes around, inner ones doubled.
std::string sqlIdentifier(const std::string &name);

// A string literal for SQL: quotes around, inner quotes doubled.
std::string sqlLiteral(const std::string &text);

// A value for a libpq connection string: quotes around, inner quotes and
// backslashes escaped with a backslash.
std::string conninfoValue(const std::string &text);

} // namespace kel::test

#endif
