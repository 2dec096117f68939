// stop_signal.cpp - signal handlers, a self-pipe and a flag.
#include "stop_signal.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kelserver {

namespace {

// Shared by the handler and every thread; the pipe ends stay -1 until installStopSignal makes the
// pipe.
std::atomic<bool> stopped{false};
int pipeEnds[2] = {-1, -1};

// Async-signal-safe: an atomic store and a write.
void onSignal(int) { requestStop(); }

} // namespace

bool installStopSignal() {
  // The pipe is made only once, so repeated calls just reinstall the handlers; non-blocking ends
  // keep the handler's write from ever blocking.
  if (pipeEnds[0] < 0) {
    if (pipe(pipeEnds) != 0)
      return false;
    for (int end : pipeEnds) {
      fcntl(end, F_SETFD, FD_CLOEXEC);
      fcntl(end, F_SETFL, O_NONBLOCK);
    }
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}

void requestStop() {
  static_assert(std::atomic<bool>::is_always_lock_free);
  // exchange lets only the first stop write its byte; nothing here reads it, so the read end stays
  // readable.
  if (stopped.exchange(true))
    return;
  const char byte = 1;
  if (pipeEnds[1] >= 0)
    [[maybe_unused]] ssize_t written = write(pipeEnds[1], &byte, 1);
}

bool stopRequested() { return stopped.load(); }

int stopDescriptor() { return pipeEnds[0]; }

} // namespace kelserver
