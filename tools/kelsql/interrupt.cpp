// interrupt.cpp - one flag set by the SIGINT handler.
#include "interrupt.h"

#include <csignal>

namespace kelsql {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void noteInterrupt(int) { interrupted = 1; }

} // namespace

void catchInterrupts() {
  struct sigaction action {};
  action.sa_handler = noteInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0; // no SA_RESTART: readline must come back
  sigaction(SIGINT, &action, nullptr);
}

bool interruptPending() { return interrupted != 0; }

bool takeInterrupt() {
  const bool was = interrupted != 0;
  interrupted = 0;
  return was;
}

} // namespace kelsql
