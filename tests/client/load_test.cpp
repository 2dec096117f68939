// The library state as loading leaves it, before any call.
#include "keldbc.h"
#include "library_state.h"

#include <gtest/gtest.h>

TEST(LibraryLoad, StateHoldsItsDefaultsBeforeAnyCall) {
  // These defaults hold only while nothing in this process has called into the library yet.
  const keldbc::LibraryState &state = keldbc::library();
  EXPECT_EQ(state.timeouts.connectTimeout, 30);
  EXPECT_EQ(state.timeouts.sendTimeout, 30);
  EXPECT_EQ(state.timeouts.receiveTimeout, 600);
  EXPECT_EQ(state.errorCallback, nullptr);
  EXPECT_EQ(state.connectionList.count, 0);
  EXPECT_EQ(state.errorQueue.records.count, 0);
  char sqlState[6];
  // With the queue empty, GetError returns 0 and writes "00000" as the state.
  EXPECT_EQ(KelDBC_GetError(sqlState, nullptr, 0, nullptr), 0);
  EXPECT_STREQ(sqlState, "00000");
}
