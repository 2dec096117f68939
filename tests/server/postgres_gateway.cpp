// postgres_gateway.cpp - roles, databases and a server for one test.
#include "postgres_gateway.h"

#include "layouts.h"
#include "messages.h"

#include <libpq-fe.h>

#include <atomic>
#include <unistd.h>

namespace kelserver::test {

using namespace keldbc;

// Copies bytes up to the first zero byte, or all of them when there is none; for example the bytes
// 'a', 'b', 0, 'x' give "ab", and no bytes give an empty string.
std::string Value::text() const {
  std::string out;
  for (std::uint8_t byte : bytes) {
    if (byte == 0)
      break;
    out += static_cast<char>(byte);
  }
  return out;
}

// On every early return problem_ is set. role_ stays empty while no cluster is found, which tells
// the destructor that there is nothing to drop.
Gateway::Gateway(const std::vector<std::string> &extraArguments) {
  // The counter is shared by every Gateway in the process. Together with the pid, it keeps the
  // names of two gateways apart, whether they run in one process or in several.
  static std::atomic<int> counter{0};
  if (!kel::test::findPostgresCluster(&cluster_, &problem_))
    return;
  // For example, pid 4321 and the third gateway give "4321_3", so the role is kel_gw_role_4321_3.
  const std::string suffix = std::to_string(getpid()) + "_" + std::to_string(++counter);
  role_ = "kel_gw_role_" + suffix;
  database_ = "kel_gw_db_" + suffix;
  std::string error;
  // The role is made before the database because the database names it as owner. The || stops at
  // the first failure. The password goes through sqlLiteral because kRolePassword holds quotes.
  if (!kel::test::adminExec(cluster_, "",
                            "CREATE ROLE " + role_ + " LOGIN PASSWORD " +
                                kel::test::sqlLiteral(kRolePassword),
                            &error) ||
      !kel::test::adminExec(cluster_, "", "CREATE DATABASE " + database_ + " OWNER " + role_,
                            &error)) {
    problem_ = error;
    return;
  }
  // The server reaches the cluster through --postgres and its conninfo. The extra arguments come
  // after it.
  std::vector<std::string> arguments = {"--postgres", cluster_.conninfo};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  server_ = std::make_unique<ServerProcess>(arguments);
  if (!server_->started())
    problem_ = "kelserver did not start: " + server_->log();
}

// The server goes first so that its sessions on the database end. FORCE ends any that remain. The
// database is dropped before its owning role, and errors here are ignored.
Gateway::~Gateway() {
  server_.reset();
  if (role_.empty())
    return;
  std::string error;
  kel::test::adminExec(cluster_, "", "DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)",
                       &error);
  kel::test::adminExec(cluster_, "", "DROP ROLE IF EXISTS " + role_, &error);
}

// A null error pointer sends the message to a local string that is thrown away.
bool Gateway::admin(const std::string &sql, std::string *error) const {
  std::string ignored;
  return kel::test::adminExec(cluster_, database_, sql, error ? error : &ignored);
}

// Connects as the cluster's admin to the test's database. The result is empty when the connection
// fails, when the query returns no rows or is not a query, and when the value is NULL, because
// libpq gives "" for NULL. PQfinish runs even after a failed connection, as libpq requires.
std::string Gateway::adminValue(const std::string &sql) const {
  const std::string conninfo = cluster_.adminConninfo + " dbname=" + database_;
  PGconn *connection = PQconnectdb(conninfo.c_str());
  std::string value;
  if (PQstatus(connection) == CONNECTION_OK) {
    PGresult *result = PQexec(connection, sql.c_str());
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
      value = PQgetvalue(result, 0, 0);
    PQclear(result);
  }
  PQfinish(connection);
  return value;
}

RawExchange Gateway::logIn(RawClient &client, const std::string &user,
                           const std::string &password, const std::string &database,
                           bool createFlag) const {
  // When no server was started or the connection fails, a default-constructed exchange comes back.
  if (!server_ || !client.connect(server_->port()))
    return {};
  return client.call(DBC_CONNECT, loginBody(createFlag, false, database, "test", user, password));
}

bool Gateway::logIn(RawClient &client) const {
  const RawExchange exchange = logIn(client, role_, kRolePassword, database_);
  // Success needs a complete reply, a done value of 1 and no error records.
  return exchange.complete && exchange.done.value == 1 && exchange.errors.empty();
}

bool query(RawClient &client, const std::string &sql, const std::vector<std::string> &texts,
           std::vector<Row> *rows, std::string *error, int maxRows) {
  rows->clear();
  // Any error record fails the exchange, even when done.value is not negative. A negative value
  // with no records still fails, with "failed without an error".
  auto failed = [&](const RawExchange &exchange) {
    if (!exchange.complete) {
      *error = "no reply";
      return true;
    }
    if (exchange.done.value >= 0 && exchange.errors.empty())
      return false;
    *error = exchange.errors.empty()
                 ? "failed without an error"
                 : exchange.errors[0].sqlState() + " " + exchange.errors[0].text();
    return true;
  };
  // Ids of zero or below mean that no statement was created.
  const std::int32_t id = createStatement(client);
  if (id <= 0) {
    *error = "no statement";
    return false;
  }
  const RawExchange prepared = client.call(DBC_PREPARE, textBody(id, sql));
  if (failed(prepared))
    return false;
  // The texts are bound one call each, in order, so texts[0] fills the first placeholder.
  for (const std::string &text : texts)
    if (failed(client.call(DBC_BIND_PARAM, textBody(id, text))))
      return false;
  if (failed(client.call(DBC_EXECUTE, numbersBody({id}))))
    return false;
  // The done value is the column count. With zero columns, as for an INSERT without RETURNING, the
  // loop is skipped and *rows stays empty.
  const RawExchange columns = client.call(DBC_COL_COUNT, numbersBody({id}));
  if (failed(columns))
    return false;
  // At most maxRows rows are read. Any rows past that are left unread when the statement is
  // deleted.
  for (int guard = 0; columns.done.value > 0 && guard < maxRows; ++guard) {
    const RawExchange next = client.call(DBC_CURSOR_NEXT, numbersBody({id}));
    if (failed(next))
      return false;
    // The done value of CURSOR_NEXT is the current row's number, which GET_VALUE needs; 0 means
    // that no row is left.
    if (next.done.value == 0)
      break;
    Row row;
    for (std::int32_t c = 1; c <= columns.done.value; ++c) {
      const RawExchange got = client.call(DBC_GET_VALUE, numbersBody({id, next.done.value, c}));
      // Error records on a value reply that succeeded, such as a truncation warning, do not fail
      // the query here. A done value of 1 marks a present value.
      if (!got.complete || got.done.value < 0) {
        failed(got);
        return false;
      }
      Value value;
      value.present = got.done.value == 1;
      const Bytes &message = got.done.message;
      // Each offset is read only when the message reaches it. The bytes run to the message's end,
      // so text() is what stops at the terminator.
      if (message.size() > valueReply::kType)
        value.sqlType = static_cast<std::int8_t>(message[valueReply::kType]);
      if (message.size() > valueReply::kData)
        value.bytes.assign(message.begin() + valueReply::kData, message.end());
      row.push_back(std::move(value));
    }
    rows->push_back(std::move(row));
  }
  client.call(DBC_DELETE_STM, numbersBody({id}));
  return true;
}

} // namespace kelserver::test
