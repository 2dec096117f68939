// stop_signal.h - the server-wide stop, raised by SIGINT or SIGTERM.
//
// A stop makes a pipe readable, so every thread that waits in poll() can
// wait on it beside its socket, and sets a flag that long SQLite work
// checks through its progress handler.
#ifndef KELSERVER_STOP_SIGNAL_H
#define KELSERVER_STOP_SIGNAL_H

namespace kelserver {

// Creates the pipe and installs the handlers for SIGINT and SIGTERM; also
// ignores SIGPIPE, since a vanished client must not end the server. False
// when the pipe cannot be made.
bool installStopSignal();

// Raises the stop as a signal would.
void requestStop();

// True once the stop was raised.
bool stopRequested();

// The descriptor that turns readable at the stop and stays so.
int stopDescriptor();

} // namespace kelserver

#endif
