// postgres_gateway.h - a kelserver in front of the fixture's PostgreSQL
// cluster, with a role and a database of the test's own.
#ifndef KELSERVER_TEST_POSTGRES_GATEWAY_H
#define KELSERVER_TEST_POSTGRES_GATEWAY_H

#include "postgres_cluster.h"
#include "raw_client.h"
#include "server_process.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelserver::test {

// One value as a value reply carried it.
struct Value {
  bool present = false;
  std::int8_t sqlType = 0;
  std::vector<std::uint8_t> bytes; // from the value's first byte to the reply's end
  std::string text() const;        // the bytes up to their terminator
};

using Row = std::vector<Value>;

// Creates role (password kRolePassword) and its database, both named
// uniquely for the process and the test, and starts kelserver --postgres
// with extra arguments. Everything is dropped again when the object goes.
class Gateway {
public:
  explicit Gateway(const std::vector<std::string> &extraArguments = {});
  ~Gateway();
  Gateway(const Gateway &) = delete;
  Gateway &operator=(const Gateway &) = delete;

  // Empty when the gateway is ready; else why not.
  const std::string &problem() const { return problem_; }

  // SQL as the superuser in the test's database; false with the error.
  bool admin(const std::string &sql, std::string *error = nullptr) const;
  // The first column of the first row of a query as the superuser in the
  // test's database; empty when there is none.
  std::string adminValue(const std::string &sql) const;

  RawExchange logIn(RawClient &client, const std::string &user, const std::string &password,
                    const std::string &database, bool createFlag = false) const;
  // Logs client in as the test's role to its database; true on success.
  bool logIn(RawClient &client) const;

  ServerProcess &server() { return *server_; }
  const kel::test::PostgresCluster &cluster() const { return cluster_; }
  const std::string &role() const { return role_; }
  const std::string &database() const { return database_; }
  static constexpr const char *kRolePassword = "p'w \"d\"";

private:
  kel::test::PostgresCluster cluster_;
  std::string role_, database_, problem_;
  std::unique_ptr<ServerProcess> server_;
};

// Executes sql on a new statement of a logged-in client with texts bound,
// and reads every row (at most maxRows). False with the first error's
// SQLSTATE and text in *error.
bool query(RawClient &client, const std::string &sql, const std::vector<std::string> &texts,
           std::vector<Row> *rows, std::string *error, int maxRows = 10000);

} // namespace kelserver::test

#endif
