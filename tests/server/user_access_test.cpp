// Users limited to some databases and to reading, and the files the server
// makes: readable by its own user only.
#include "raw_client.h"
#include "server_process.h"

#include "messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kelserver::test {
namespace {

using namespace keldbc;

class UserAccessTest : public ::testing::Test {
protected:
  // The owner creates sales, holding table t, and then other, both with the create flag, so the
  // limited users find both databases already there.
  void SetUp() override {
    ASSERT_TRUE(server.started()) << server.log();
    ASSERT_TRUE(setUser(server.dataDir(), "reader", "pw", {"--low-cost", "--read-only"}));
    ASSERT_TRUE(setUser(server.dataDir(), "limited", "pw",
                        {"--low-cost", "--databases", "Sales,stock"}));
    RawClient owner;
    ASSERT_TRUE(login(owner, kUser, kPassword, "sales", true).done.value);
    ASSERT_TRUE(execDirect(owner, createStatement(owner), "CREATE TABLE t (n INTEGER)"));
    ASSERT_TRUE(login(owner, kUser, kPassword, "other", true).done.value);
  }

  RawExchange login(RawClient &client, const std::string &user, const std::string &password,
                    const std::string &database, bool create) {
    // Every login opens a new connection, so the owner's second login above gets a new session.
    EXPECT_TRUE(client.connect(server.port()));
    return client.call(DBC_CONNECT, loginBody(create, false, database, "here", user, password));
  }

  ServerProcess server;
};

TEST_F(UserAccessTest, ARefusedDatabaseReadsAsAMissingOne) {
  struct Case {
    const char *user;
    const char *database;
    bool create;
    bool accepted;
  } cases[] = {
      {"limited", "SALES", false, true},  {"limited", "other", false, false},
      {"limited", "other", true, false},  {"limited", "fresh", true, false},
      {"limited", "stock", true, true},   {"reader", "other", false, true},
      {"reader", "fresh", true, false},   {"limited", "absent", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + c.database);
    RawClient client;
    const RawExchange exchange = login(client, c.user, "pw", c.database, c.create);
    ASSERT_TRUE(exchange.complete);
    if (c.accepted) {
      EXPECT_NE(exchange.done.value, 0);
      continue;
    }
    EXPECT_EQ(exchange.done.value, 0);
    ASSERT_EQ(exchange.errors.size(), 1u);
    EXPECT_EQ(exchange.errors[0].sqlState(), "08004");
    EXPECT_EQ(exchange.errors[0].text(), std::string("No such database: ") + c.database);
  }
  // stock.db exists because limited was allowed to create it; no refused login made fresh.db.
  EXPECT_NE(access((server.dataDir() + "/stock.db").c_str(), F_OK), -1);
  EXPECT_EQ(access((server.dataDir() + "/fresh.db").c_str(), F_OK), -1);
}

TEST_F(UserAccessTest, AReadOnlyUserReadsAndChangesNothing) {
  RawClient reader;
  ASSERT_NE(login(reader, "reader", "pw", "sales", false).done.value, 0);
  const std::int32_t id = createStatement(reader);
  EXPECT_TRUE(execDirect(reader, id, "SELECT count(*) FROM t"));
  EXPECT_TRUE(execDirect(reader, id, "PRAGMA table_info(t)"));
  for (const char *sql : {"INSERT INTO t VALUES (1)", "CREATE TABLE u (a)", "DROP TABLE t",
                          "CREATE TEMP TABLE scratch (a)", "PRAGMA query_only = OFF"}) {
    SCOPED_TRACE(sql);
    const RawExchange exchange = reader.call(DBC_EXEC_DIRECT, textBody(id, sql));
    EXPECT_EQ(exchange.done.value, 0);
    ASSERT_FALSE(exchange.errors.empty());
    EXPECT_EQ(exchange.errors[0].sqlState(), "37000") << exchange.errors[0].text();
  }
  // The owner can still write to the same database, so read-only applies to the user, not to the
  // file.
  RawClient writer;
  ASSERT_NE(login(writer, kUser, kPassword, "sales", false).done.value, 0);
  EXPECT_TRUE(execDirect(writer, createStatement(writer), "INSERT INTO t VALUES (1)"));
}

TEST_F(UserAccessTest, UserListShowsTheLimits) {
  const std::string list = listUsers(server.dataDir());
  EXPECT_NE(list.find(std::string(kUser) + "\n"), std::string::npos) << list;
  EXPECT_NE(list.find("reader read-only\n"), std::string::npos) << list;
  // Database names are listed in lower case even though they were set as "Sales,stock"; the
  // owner's line shows no limits.
  EXPECT_NE(list.find("limited databases=sales,stock\n"), std::string::npos) << list;
}

TEST_F(UserAccessTest, FilesAreTheServersUsersOnly) {
  // A session holds the journal files open.
  RawClient writer;
  ASSERT_NE(login(writer, kUser, kPassword, "sales", false).done.value, 0);
  ASSERT_TRUE(execDirect(writer, createStatement(writer), "INSERT INTO t VALUES (2)"));
  for (const char *name :
       {"/sales.db", "/sales.db-wal", "/sales.db-shm", "/other.db", "/kelserver.users"}) {
    struct stat info {};
    ASSERT_EQ(stat((server.dataDir() + name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
  }
  const std::string fresh = server.dataDir() + "/made";
  // setUser on a directory that does not exist yet creates it with mode 0700.
  ASSERT_TRUE(setUser(fresh, "someone", "pw", {"--low-cost"}));
  struct stat info {};
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

} // namespace
} // namespace kelserver::test
