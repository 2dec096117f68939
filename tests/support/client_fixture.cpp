// client_fixture.cpp - shared pieces of the client tests.
#include "client_fixture.h"

namespace kel::test {

// Calls KelDBC_GetError until it reports no error left (a result of zero or less), taking at most
// 100 so a queue that keeps answering cannot hold the test; each call fills the SQLSTATE, the
// message and the native code.
std::vector<Error> drainErrors() {
  std::vector<Error> errors;
  char state[6];
  char text[1100];
  std::int32_t native;
  for (int i = 0; i < 100 && KelDBC_GetError(state, text, sizeof text, &native) > 0; ++i)
    errors.push_back({state, text, native});
  return errors;
}

void ClientTest::SetUp() {
  ASSERT_EQ(KelDBC_Init(nullptr), 1);
  KelDBC_SetTimeout(2, 2, 2);
}

// finish() joins the peer's thread, which holds its connection until the client closes it or 10
// seconds pass, so the library is stopped first.
void ClientTest::TearDown() {
  KelDBC_Stop();
  peer.finish();
  KelDBC_Init(nullptr);
}

// The peer is served before connecting so that its thread is already waiting to accept. Because
// gtest builds the failure message only when the expectation fails, drainErrors runs, and empties
// the queue, only on a failed login.
KelDBC_Handle ClientTest::connectWith(const Script &rest, std::int32_t recordMode) {
  peer.serve(acceptLogin() + rest);
  KelDBC_Handle handle =
      KelDBC_Connect(peer.server().c_str(), recordMode, "DB1", "here", "u", "secret", 0);
  EXPECT_NE(handle, nullptr) << "login failed: "
                             << (drainErrors().empty() ? "no error" : "see queue");
  return handle;
}

} // namespace kel::test
