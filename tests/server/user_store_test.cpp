// The user file: hashes, not passwords, and one answer for every refusal.
#include "user_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kelserver {
namespace {

class UserStore : public ::testing::Test {
protected:
  // Each test gets its own temporary directory.
  void SetUp() override {
    char pattern[] = "/tmp/kelserver-users-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    file = userFilePath(dir);
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the user file must be deleted first.
    std::remove(file.c_str());
    rmdir(dir.c_str());
  }
  std::string contents() const {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string dir, file;
  std::string error;
};

TEST_F(UserStore, ChecksPasswordsAgainstSaltedHashes) {
  ASSERT_TRUE(setUserPassword(file, "alice", "open sesame", HashCost::Minimum, &error)) << error;
  ASSERT_TRUE(setUserPassword(file, "bob", "open sesame", HashCost::Minimum, &error)) << error;
  EXPECT_TRUE(checkPassword(file, "alice", "open sesame"));
  EXPECT_FALSE(checkPassword(file, "alice", "open sesamE"));
  EXPECT_FALSE(checkPassword(file, "alice", ""));
  EXPECT_FALSE(checkPassword(file, "carol", "open sesame"));

  const std::string text = contents();
  EXPECT_EQ(text.find("open sesame"), std::string::npos);
  // Same password, different salts.
  const std::string aliceHash = text.substr(text.find("alice:") + 6, text.find('\n') - 6);
  // Searching from bob's entry on: if alice's hash is absent there, the same password was hashed
  // with different salts.
  EXPECT_EQ(text.find(aliceHash, text.find("bob:")), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(UserStore, ReplacesAndRemovesUsers) {
  // Setting a user again replaces the old password instead of adding a second entry.
  ASSERT_TRUE(setUserPassword(file, "alice", "one", HashCost::Minimum, &error));
  ASSERT_TRUE(setUserPassword(file, "alice", "two", HashCost::Minimum, &error));
  EXPECT_FALSE(checkPassword(file, "alice", "one"));
  EXPECT_TRUE(checkPassword(file, "alice", "two"));
  EXPECT_EQ(listUsers(file), std::vector<std::string>{"alice"});
  EXPECT_TRUE(removeUser(file, "alice", &error));
  // A second removal fails because the user is already gone.
  EXPECT_FALSE(removeUser(file, "alice", &error));
  EXPECT_FALSE(checkPassword(file, "alice", "two"));
}

TEST_F(UserStore, RefusesNamesThatAreNotPlain) {
  // Refused names are empty, one containing a colon, one starting with a digit, one with a space,
  // and one 33 characters long.
  for (const char *name : {"", "a:b", "9lives", "with space", "abcdefghijklmnopqrstuvwxyz0123456"})
    EXPECT_FALSE(setUserPassword(file, name, "pw", HashCost::Minimum, &error)) << name;
}

} // namespace
} // namespace kelserver
