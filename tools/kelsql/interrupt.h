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

// Until disarmCancel, SIGINT also shuts socket down (see link_socket.h), so
// the statement waiting on it ends at once. No effect before
// catchInterrupts.
void armCancel(int socket);

// Ends armCancel; true when SIGINT shut the socket down meanwhile.
bool disarmCancel();

} // namespace kelsql

#endif
