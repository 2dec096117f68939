// interrupt.cpp - one flag set by the SIGINT handler.
#include "interrupt.h"

#include <csignal>
#include <sys/socket.h>

namespace kelsql {

namespace {

volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t cancelSocket = -1; // armed: the socket to shut down
volatile std::sig_atomic_t cancelled = 0;

// shutdown() is safe in a signal handler; close() would let the descriptor
// be reused under the library's feet.
extern "C" void noteInterrupt(int) {
  interrupted = 1;
  const int socket = cancelSocket;
  if (socket >= 0 && shutdown(socket, SHUT_RDWR) == 0)
    cancelled = 1;
}

} // namespace

void catchInterrupts() {
  struct sigaction action {};
  action.sa_handler = noteInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0; // no SA_RESTART: readline must come back
  sigaction(SIGINT, &action, nullptr);
}

bool interruptPending() { return interrupted != 0; }

void armCancel(int socket) {
  cancelled = 0;
  cancelSocket = socket;
}

bool disarmCancel() {
  cancelSocket = -1;
  return cancelled != 0;
}

bool takeInterrupt() {
  const bool was = interrupted != 0;
  interrupted = 0;
  return was;
}

} // namespace kelsql
