// postgres_cluster.cpp - reading the fixture's state file and running
// set-up SQL as the cluster's superuser.
#include "postgres_cluster.h"

#include <libpq-fe.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

namespace kel::test {

namespace {

// The value of a NAME='value' line, or empty.
std::string valueOf(const std::string &line, const std::string &name) {
  // Needs the whole NAME=' prefix at the start of the line and a closing quote. PG_PORT='6543'
  // gives 6543. Because the match starts at column 0, a PG_ADMIN_CONNINFO line never matches
  // PG_CONNINFO. The length check stops a bare "PG_DIR='" from using its opening quote as the
  // closing one. An empty value reads the same as a missing one.
  const std::string prefix = name + "='";
  if (line.compare(0, prefix.size(), prefix) != 0 || line.size() < prefix.size() + 1 ||
      line.back() != '\'')
    return {};
  return line.substr(prefix.size(), line.size() - prefix.size() - 1);
}

} // namespace

// Checks the file exists first, so the message can say how to get a cluster started.
bool findPostgresCluster(PostgresCluster *cluster, std::string *why) {
  if (!std::ifstream(KEL_POSTGRES_STATE)) {
    *why = std::string("no PostgreSQL cluster is running: ") + KEL_POSTGRES_STATE +
           " is missing (run the test through ctest, which starts one)";
    return false;
  }
  return readPostgresCluster(KEL_POSTGRES_STATE, cluster, why);
}

// A later line for the same name overrides an earlier one. PG_DIR may be missing, but the port and
// both conninfo strings may not. std::stoi throws when the port is not a number.
bool readPostgresCluster(const std::string &stateFile, PostgresCluster *cluster, std::string *why) {
  std::ifstream state(stateFile);
  if (!state) {
    *why = "no PostgreSQL cluster state file " + stateFile;
    return false;
  }
  PostgresCluster found;
  std::string port;
  for (std::string line; std::getline(state, line);) {
    if (std::string v = valueOf(line, "PG_DIR"); !v.empty())
      found.dir = v;
    if (std::string v = valueOf(line, "PG_PORT"); !v.empty())
      port = v;
    if (std::string v = valueOf(line, "PG_ADMIN_CONNINFO"); !v.empty())
      found.adminConninfo = v;
    if (std::string v = valueOf(line, "PG_CONNINFO"); !v.empty())
      found.conninfo = v;
  }
  if (port.empty() || found.adminConninfo.empty() || found.conninfo.empty()) {
    *why = "incomplete state file " + stateFile;
    return false;
  }
  found.port = std::stoi(port);
  *cluster = std::move(found);
  return true;
}

// An empty database keeps the admin conninfo's own default database; any other name is quoted for
// conninfo. The unique_ptr calls PQfinish on every return, which libpq requires even after a
// failed connect.
bool adminExec(const PostgresCluster &cluster, const std::string &database,
               const std::string &sql, std::string *error) {
  const std::string conninfo =
      cluster.adminConninfo + (database.empty() ? "" : " dbname=" + conninfoValue(database));
  std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(conninfo.c_str()),
                                                          &PQfinish);
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    *error = PQerrorMessage(connection.get());
    return false;
  }
  // Notices ("does not exist, skipping") are not the test's output.
  PQsetNoticeProcessor(connection.get(), [](void *, const char *) {}, nullptr);
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()),
                                                       &PQclear);
  // COMMAND_OK covers statements without rows and TUPLES_OK covers queries; any other status is
  // returned as the error.
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    *error = PQresultErrorMessage(result.get());
    return false;
  }
  return true;
}

// The DO block turns a duplicate role into a no-op, so creating is idempotent. Both statements are
// retried together up to 20 times, and error keeps the last failure.
bool ensureLoginRole(const PostgresCluster &cluster, const std::string &role,
                     const std::string &password, std::string *error) {
  // Two processes creating the same role at once: the loser sees a
  // duplicate (or, racing on the catalog's index, a unique violation).
  const std::string create = "DO $$BEGIN CREATE ROLE " + sqlIdentifier(role) +
                             "; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; "
                             "END$$";
  // Two at once altering it: the loser sees "tuple concurrently updated",
  // and tries again.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (adminExec(cluster, "", create, error) &&
        adminExec(cluster, "",
                  "ALTER ROLE " + sqlIdentifier(role) + " LOGIN PASSWORD " + sqlLiteral(password),
                  error))
      return true;
    // The wait grows linearly: 20 ms after the first try, 400 ms after the twentieth.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 20 * attempt));
  }
  return false;
}

// WITH (FORCE) ends other sessions on the old database so that the drop cannot be blocked by them.
bool makeEmptyDatabase(const PostgresCluster &cluster, const std::string &database,
                       const std::string &owner, std::string *error) {
  // CREATE DATABASE copies template1 and fails while another one does:
  // tests that run at once retry a few times.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (adminExec(cluster, "", "DROP DATABASE IF EXISTS " + sqlIdentifier(database) +
                                   " WITH (FORCE)", error) &&
        adminExec(cluster, "", "CREATE DATABASE " + sqlIdentifier(database) + " OWNER " +
                                   sqlIdentifier(owner), error))
      return true;
    // The wait grows from 100 ms to 1050 ms over the 20 tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + 50 * attempt));
  }
  return false;
}

// Doubles each double quote inside the name: a"b becomes "a""b".
std::string sqlIdentifier(const std::string &name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"')
      quoted += c;
    quoted += c;
  }
  return quoted + "\"";
}

// Doubles each single quote: it's becomes 'it''s'.
std::string sqlLiteral(const std::string &text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += c;
    quoted += c;
  }
  return quoted + "'";
}

// Conninfo escapes with a backslash instead of doubling: a'b becomes 'a\'b', and a backslash
// becomes two backslashes.
std::string conninfoValue(const std::string &text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

} // namespace kel::test
