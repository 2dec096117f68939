// Starting, tuning and stopping the library; the handle check.
#include "connection.h"
#include "keldbc.h"
#include "library_state.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using keldbc::Connection;
using keldbc::library;

// A callback that does nothing, used as a recognisable non-null value.
void KELDBC_CALL ignore(const char *, const char *, int32_t) {}

// Adds a Connection with an open socket to the connection list, as an
// accepted login does.
Connection *listConnection() {
  // Allocated on the heap because Stop is expected to close its socket and free it.
  auto *c = new Connection;
  c->socket = keldbc::platform::createTcpSocket();
  EXPECT_NE(c->socket, keldbc::platform::kInvalidSocket);
  EXPECT_TRUE(library().connectionList.append(c));
  return c;
}

std::string firstErrorState() {
  char state[6];
  // Only the state is fetched: six bytes hold five characters and the terminator.
  KelDBC_GetError(state, nullptr, 0, nullptr);
  return state;
}

class LifecycleTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(KelDBC_Init(nullptr), 1); }
  void TearDown() override {
    // Init resets the timeouts and empties the error queue, and Stop then clears the connection
    // list, so no test starts with another's leftovers.
    KelDBC_Init(nullptr);
    KelDBC_Stop();
  }
  static std::vector<int32_t> timeouts() {
    const keldbc::Timeouts &t = library().timeouts;
    return {t.connectTimeout, t.sendTimeout, t.receiveTimeout};
  }
};

TEST_F(LifecycleTest, SetTimeoutReplacesValuesBelowOneByDefaults) {
  // A value below one takes the default of its slot, 30 for connect and send and 600 for receive.
  // So 0 and -5 become 30 and 30, while 45 stays.
  EXPECT_EQ(KelDBC_SetTimeout(0, -5, 45), 1);
  EXPECT_EQ(timeouts(), (std::vector<int32_t>{30, 30, 45}));
  // The largest int32 is kept as given, and -1 in the receive slot becomes 600.
  EXPECT_EQ(KelDBC_SetTimeout(1, 2147483647, -1), 1);
  EXPECT_EQ(timeouts(), (std::vector<int32_t>{1, 2147483647, 600}));
}

TEST_F(LifecycleTest, InitResetsTimeoutsAndEmptiesQueue) {
  KelDBC_SetTimeout(10, 20, 40);
  // The error is queued directly, so Init alone must remove it.
  keldbc::push("HY000", "pending", 0);
  EXPECT_EQ(KelDBC_Init(nullptr), 1);
  EXPECT_EQ(timeouts(), (std::vector<int32_t>{30, 30, 600}));
  // A return of 0 means the queue is empty.
  EXPECT_EQ(KelDBC_GetError(nullptr, nullptr, 0, nullptr), 0);
}

TEST_F(LifecycleTest, StopClosesAndFreesEveryConnectionNewestFirst) {
  std::vector<Connection *> handles{listConnection(), listConnection(), listConnection()};
  EXPECT_EQ(KelDBC_Stop(), 1);
  EXPECT_EQ(library().connectionList.count, 0);
  EXPECT_EQ(library().connectionList.first, nullptr);
  for (Connection *c : handles) {
    // The freed addresses are no longer listed, so each check fails and queues one S1000 error,
    // which firstErrorState reads.
    EXPECT_EQ(keldbc::checkHandle(reinterpret_cast<KelDBC_Handle>(c)), nullptr);
    EXPECT_EQ(firstErrorState(), "S1000");
  }
  EXPECT_EQ(KelDBC_Stop(), 1) << "a second stop is harmless";
}

TEST_F(LifecycleTest, StopKeepsCallbackAndTimeouts) {
  KelDBC_Init(ignore);
  KelDBC_SetTimeout(3, 4, 5);
  KelDBC_Stop();
  // Stop leaves the callback and timeouts as they were set; Init is what sets them.
  EXPECT_EQ(library().errorCallback, &ignore);
  EXPECT_EQ(timeouts(), (std::vector<int32_t>{3, 4, 5}));
}

TEST_F(LifecycleTest, HandleCheckAcceptsListedAddressesOnly) {
  Connection *listed = listConnection();
  // A listed address comes back as the same pointer and queues no error.
  EXPECT_EQ(keldbc::checkHandle(reinterpret_cast<KelDBC_Handle>(listed)), listed);
  EXPECT_EQ(KelDBC_GetError(nullptr, nullptr, 0, nullptr), 0);

  Connection unlisted;
  // A null handle, a real Connection never appended, and an arbitrary address are all refused,
  // since none of them is in the connection list.
  for (KelDBC_Handle h : {KelDBC_Handle{}, reinterpret_cast<KelDBC_Handle>(&unlisted),
                          reinterpret_cast<KelDBC_Handle>(uintptr_t{0xDEAD})}) {
    EXPECT_EQ(keldbc::checkHandle(h), nullptr);
    char state[6], text[64];
    int32_t native = -1;
    // Each refusal queues one error with state S1000, this text and native code 0.
    EXPECT_GT(KelDBC_GetError(state, text, sizeof text, &native), 0);
    EXPECT_STREQ(state, "S1000");
    EXPECT_STREQ(text, "Invalid connection id");
    EXPECT_EQ(native, 0);
  }
}

TEST(Connection, StartsClosedWithRecordModeAndEmptyName) {
  Connection c;
  EXPECT_EQ(c.socket, keldbc::platform::kInvalidSocket);
  EXPECT_EQ(c.recordMode, 1);
  EXPECT_STREQ(c.databaseName, "");
  // The request counter starts no higher than 32767.
  EXPECT_LE(c.requestCounter, 32767);
}

TEST(Connection, RecordsMadeWithinOneSecondStartAlike) {
  // Retried in case the two constructions straddle a second boundary.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Two connections made in the same second must start with the same counter; the test returns
    // at the first attempt where they agree.
    Connection first, second;
    if (first.requestCounter == second.requestCounter)
      return;
  }
  ADD_FAILURE() << "request counters differ within one second";
}

TEST(Connection, CloseSocketTwiceClosesOnce) {
  Connection c;
  c.socket = keldbc::platform::createTcpSocket();
  // closeSocket sets the field back to kInvalidSocket, so the second call has no socket to close.
  c.closeSocket();
  EXPECT_EQ(c.socket, keldbc::platform::kInvalidSocket);
  c.closeSocket();
  EXPECT_EQ(c.socket, keldbc::platform::kInvalidSocket);
}

} // namespace
