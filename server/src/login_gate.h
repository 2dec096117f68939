// login_gate.h - what all sessions share about logins: the password
// hashings running at once, the delays of addresses whose logins fail, and
// the time every refusal takes.
//
// Each hashing of a password costs tens of megabytes and a noticeable
// share of a core, by design. At most maxHashing run at once; the others
// wait for a turn, up to their login deadline. A failed login makes the
// next attempt from the same address wait first (a delay that doubles with
// each failure, up to a few seconds, and is forgotten after a success or a
// quiet while), so a flood of failures slows its sender and not the others.
// Every refusal takes as long as the slowest password check seen so far,
// so the time of an answer does not tell an unknown user from a wrong
// password, whatever parameters each stored hash was made with.
#ifndef KELSERVER_LOGIN_GATE_H
#define KELSERVER_LOGIN_GATE_H

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace kelserver {

class LoginGate {
public:
  using Clock = std::chrono::steady_clock;

  explicit LoginGate(int maxHashing) : maxHashing_(maxHashing) {}

  // Waits out the delay of address, then for a hashing turn, both until
  // deadline at most. False when the deadline or the server's stop came
  // first (no turn taken), at once when the delay ends after deadline.
  bool enter(const std::string &address, Clock::time_point deadline);

  // Gives the turn back, with how the check went and how long it took.
  void leave(const std::string &address, bool accepted, Clock::duration took);

  // How long a refusal of a check that began at start must last.
  Clock::time_point refusalTime(Clock::time_point start);

private:
  struct Penalty {
    int failures = 0;
    Clock::time_point until;
  };

  std::mutex mutex_;
  std::condition_variable turn_;
  const int maxHashing_;
  int hashing_ = 0;
  Clock::duration slowestCheck_{};
  std::map<std::string, Penalty> penalties_;
};

// Sleeps until deadline or the server's stop; false at the stop.
bool sleepUntil(LoginGate::Clock::time_point deadline);

} // namespace kelserver

#endif
