// work_watch.cpp - the progress and busy handlers of a session's connection.
#include "work_watch.h"

#include "stop_signal.h"

#include <sqlite3.h>

#include <algorithm>
#include <poll.h>

namespace kelserver {

namespace {

using Clock = WorkWatch::Clock;

// Virtual machine steps between two calls of the progress handler.
constexpr int kStepsPerLook = 1000;
// Time between two looks at the socket during work.
constexpr auto kSocketLookInterval = std::chrono::milliseconds(50);
// How long a statement waits for another connection's write lock.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

bool mustInterrupt(WorkWatch &watch) {
  if (watch.why != Interruption::None)
    return true;
  if (stopRequested()) {
    watch.why = Interruption::Stopped;
    return true;
  }
  if (!watch.working)
    return false;
  const Clock::time_point now = Clock::now();
  if (watch.statementTimeoutMs > 0 && now >= watch.deadline) {
    watch.why = Interruption::TimedOut;
    return true;
  }
  if (watch.socket >= 0 && now >= watch.nextLook) {
    watch.nextLook = now + kSocketLookInterval;
    if (peerHasGone(watch.socket)) {
      watch.why = Interruption::ClientGone;
      return true;
    }
  }
  return false;
}

namespace {

int onProgress(void *context) { return mustInterrupt(*static_cast<WorkWatch *>(context)) ? 1 : 0; }

// Called while another connection holds the lock a statement needs: waits a
// little longer each time, up to kBusyTimeoutMs in all (nonzero: try again).
// Gives up at once when the work must be interrupted, so a stop, a timeout
// or a vanished client never waits on a lock.
int onBusy(void *context, int count) {
  static constexpr int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50};
  constexpr int kSteps = sizeof kDelaysMs / sizeof kDelaysMs[0];
  constexpr int kLongestDelayMs = 50;
  if (mustInterrupt(*static_cast<WorkWatch *>(context)))
    return 0;
  int waited = 0;
  for (int i = 0; i < count; ++i)
    waited += i < kSteps ? kDelaysMs[i] : kLongestDelayMs;
  if (waited >= kBusyTimeoutMs)
    return 0;
  const int delay = count < kSteps ? kDelaysMs[count] : kLongestDelayMs;
  sqlite3_sleep(std::min(delay, kBusyTimeoutMs - waited));
  return 1;
}

} // namespace

void installWorkWatch(sqlite3 *db, WorkWatch *watch) {
  sqlite3_progress_handler(db, kStepsPerLook, onProgress, watch);
  sqlite3_busy_handler(db, onBusy, watch);
}

void beginWork(WorkWatch &watch) {
  const Clock::time_point now = Clock::now();
  watch.working = true;
  watch.why = Interruption::None;
  watch.deadline = now + std::chrono::milliseconds(watch.statementTimeoutMs);
  watch.nextLook = now + kSocketLookInterval;
}

void endWork(WorkWatch &watch) { watch.working = false; }

bool peerHasGone(int socket) {
  pollfd fd{socket, POLLRDHUP, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

} // namespace kelserver
