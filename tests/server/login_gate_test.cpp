// The login gate: turns for password checks, delays after failures that
// fall on their own address only, and refusals as slow as the slowest check.
#include "login_gate.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kelserver {
namespace {

using Clock = LoginGate::Clock;
using std::chrono::milliseconds;

milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

TEST(LoginGate, FailuresDelayTheirOwnAddressOnly) {
  LoginGate gate(2);
  const Clock::time_point far = Clock::now() + std::chrono::seconds(10);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(gate.enter("10.0.0.1", far));
    gate.leave("10.0.0.1", false, milliseconds(1));
  }
  // Three failures: the next attempt waits 400 ms; another address does not.
  Clock::time_point start = Clock::now();
  ASSERT_TRUE(gate.enter("10.0.0.2", far));
  gate.leave("10.0.0.2", true, milliseconds(1));
  EXPECT_LT(since(start), milliseconds(250));
  start = Clock::now();
  ASSERT_TRUE(gate.enter("10.0.0.1", far));
  EXPECT_GE(since(start), milliseconds(300));
  gate.leave("10.0.0.1", true, milliseconds(1));
  // A success forgets the failures.
  start = Clock::now();
  ASSERT_TRUE(gate.enter("10.0.0.1", far));
  gate.leave("10.0.0.1", true, milliseconds(1));
  EXPECT_LT(since(start), milliseconds(250));
}

TEST(LoginGate, AnAttemptThatCannotStartBeforeItsDeadlineIsRefusedAtOnce) {
  LoginGate gate(1);
  const Clock::time_point far = Clock::now() + std::chrono::seconds(10);
  // Four failures: the next attempt may start only 800 ms on.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(gate.enter("10.0.0.1", far));
    gate.leave("10.0.0.1", false, milliseconds(1));
  }
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(gate.enter("10.0.0.1", start + milliseconds(500)));
  EXPECT_LT(since(start), milliseconds(250));
  // All turns taken: a check waits for one up to its deadline.
  ASSERT_TRUE(gate.enter("10.0.0.2", far));
  EXPECT_FALSE(gate.enter("10.0.0.3", Clock::now() + milliseconds(200)));
  gate.leave("10.0.0.2", true, milliseconds(1));
  EXPECT_TRUE(gate.enter("10.0.0.3", far));
  gate.leave("10.0.0.3", true, milliseconds(1));
}

TEST(LoginGate, RefusalsLastAsLongAsTheSlowestCheck) {
  LoginGate gate(2);
  const Clock::time_point far = Clock::now() + std::chrono::seconds(10);
  ASSERT_TRUE(gate.enter("10.0.0.1", far));
  gate.leave("10.0.0.1", true, milliseconds(250));
  ASSERT_TRUE(gate.enter("10.0.0.2", far));
  gate.leave("10.0.0.2", false, milliseconds(2));
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(gate.refusalTime(start), start + milliseconds(250));
  // However slow one check was, a refusal takes at most 3 s.
  ASSERT_TRUE(gate.enter("10.0.0.3", far));
  gate.leave("10.0.0.3", true, std::chrono::seconds(30));
  EXPECT_EQ(gate.refusalTime(start), start + std::chrono::seconds(3));
}

} // namespace
} // namespace kelserver
