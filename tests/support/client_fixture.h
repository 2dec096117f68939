// client_fixture.h - what the client tests share: reading the queued
// errors, and a fixture with a started library, short timeouts and a
// FakePeer to talk to.
#ifndef KEL_TEST_CLIENT_FIXTURE_H
#define KEL_TEST_CLIENT_FIXTURE_H

#include "fake_peer.h"
#include "keldbc.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kel::test {

struct Error {
  std::string sqlState;
  std::string message;
  std::int32_t nativeCode = 0;
  bool operator==(const Error &o) const {
    return sqlState == o.sqlState && message == o.message && nativeCode == o.nativeCode;
  }
};

inline std::ostream &operator<<(std::ostream &out, const Error &e) {
  return out << e.sqlState << " [" << e.nativeCode << "] " << e.message;
}

// Takes every queued error out, oldest first.
std::vector<Error> drainErrors();

// The library started with short timeouts (connect 2 s, send 2 s, receive
// 2 s), a peer to script, and everything stopped afterwards.
class ClientTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Logs in to the peer (which runs acceptLogin() then rest) as user "u" on
  // database "DB1"; fails the test when no handle comes back.
  KelDBC_Handle connectWith(const Script &rest = {}, std::int32_t recordMode = 1);

  FakePeer peer;
};

} // namespace kel::test

#endif
