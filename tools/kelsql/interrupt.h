// interrupt.h - Ctrl-C in an interactive session: it drops the line or
// statement being typed, or stops reading a result, instead of ending
// kelsql.
#ifndef KELSQL_INTERRUPT_H
#define KELSQL_INTERRUPT_H

namespace kelsql {

// From now on SIGINT only raises a flag. The handler does not restart
// interrupted reads, so a read from the terminal returns at once.
void catchInterrupts();

// True when SIGINT came since the last takeInterrupt(); the flag stays.
bool interruptPending();

// Whether SIGINT came since the last call; clears the flag.
bool takeInterrupt();

} // namespace kelsql

#endif
