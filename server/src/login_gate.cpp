// login_gate.cpp - hashing turns, per-address delays, even refusals.
#include "login_gate.h"

#include "stop_signal.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace kelserver {

namespace {

using Clock = LoginGate::Clock;
using std::chrono::milliseconds;

// The delay after the first failure; it doubles with each further one.
constexpr milliseconds kFirstDelay{100};
constexpr milliseconds kLongestDelay{5000};
// A penalty is forgotten once this long has passed since its delay ended.
constexpr std::chrono::minutes kPenaltyMemory{10};
// Addresses remembered at most; at the limit the expired ones are dropped.
constexpr std::size_t kMaxPenalties = 10000;
// The refusal time never grows beyond this, whatever one slow check took.
constexpr milliseconds kLongestRefusal{3000};
// Waiting for a turn looks at the stop this often.
constexpr milliseconds kTurnPoll{100};

milliseconds delayAfter(int failures) {
  return std::min<milliseconds>(kFirstDelay * (1LL << std::min(std::max(failures, 1) - 1, 16)),
                                kLongestDelay);
}

} // namespace

bool sleepUntil(Clock::time_point deadline) {
  for (;;) {
    if (stopRequested())
      return false;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return true;
    pollfd fd{stopDescriptor(), POLLIN, 0};
    const int ready = poll(&fd, stopDescriptor() >= 0 ? 1 : 0, static_cast<int>(left));
    if (ready < 0 && errno != EINTR)
      return !stopRequested();
  }
}

bool LoginGate::enter(const std::string &address, Clock::time_point deadline) {
  // An address with failures behind it takes its attempts one delay apart,
  // however many connections it opens: each attempt books the next time.
  // One that could not start before its deadline is refused at once rather
  // than hold a connection slot meanwhile.
  Clock::time_point delayed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = penalties_.find(address);
    if (found != penalties_.end()) {
      Penalty &penalty = found->second;
      delayed = std::max(Clock::now(), penalty.until);
      if (delayed > deadline)
        return false;
      penalty.until = delayed + delayAfter(penalty.failures);
    }
  }
  if (!sleepUntil(delayed))
    return false;
  std::unique_lock<std::mutex> lock(mutex_);
  while (hashing_ >= maxHashing_) {
    if (stopRequested() || Clock::now() >= deadline)
      return false;
    turn_.wait_until(lock, std::min(deadline, Clock::now() + kTurnPoll));
  }
  ++hashing_;
  return true;
}

void LoginGate::leave(const std::string &address, bool accepted, Clock::duration took) {
  std::lock_guard<std::mutex> lock(mutex_);
  --hashing_;
  turn_.notify_one();
  slowestCheck_ = std::min<Clock::duration>(std::max(slowestCheck_, took), kLongestRefusal);
  if (accepted) {
    penalties_.erase(address);
    return;
  }
  const Clock::time_point now = Clock::now();
  if (penalties_.size() >= kMaxPenalties && penalties_.find(address) == penalties_.end()) {
    for (auto it = penalties_.begin(); it != penalties_.end();)
      it = it->second.until + kPenaltyMemory < now ? penalties_.erase(it) : std::next(it);
    if (penalties_.size() >= kMaxPenalties)
      return;
  }
  Penalty &penalty = penalties_[address];
  if (penalty.failures > 0 && penalty.until + kPenaltyMemory < now)
    penalty.failures = 0;
  penalty.failures = std::min(penalty.failures + 1, 30);
  penalty.until = std::max(penalty.until, now + delayAfter(penalty.failures));
}

Clock::time_point LoginGate::refusalTime(Clock::time_point start) {
  std::lock_guard<std::mutex> lock(mutex_);
  return start + slowestCheck_;
}

} // namespace kelserver
