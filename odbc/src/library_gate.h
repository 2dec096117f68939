// The one way into keldbc. keldbc keeps process-wide state and forbids
// overlapping calls, so the driver holds one lock around every call into it
// together with the reading of that call's errors, and owns its lifecycle:
// KelDBC_Init when the first environment is allocated, KelDBC_Stop when the
// last is freed.
#ifndef KELODBC_LIBRARY_GATE_H
#define KELODBC_LIBRARY_GATE_H

#include "diagnostics.h"

#include <keldbc.h>

#include <mutex>

namespace kelodbc {

// The driver's lock. Every entry point holds it for its whole run, so a
// call into keldbc and the collection of its errors never interleave with
// another thread's.
std::recursive_mutex &driverLock();

// Counts an environment in; the first starts keldbc. False when keldbc
// did not start (nothing counted).
bool enterLibrary();
// Counts an environment out; the last stops keldbc, closing whatever
// connections are still open.
void leaveLibrary();

// The timeouts the next keldbc calls run with (seconds, 0 for keldbc's
// default). keldbc's setting is process-wide: it is changed only when a
// call asks for other values than the last.
void useTimeouts(int connectTimeout, int receiveTimeout);

// Moves the errors keldbc queued for its latest call into diag, oldest
// first. Call with the lock held, right after the call.
void collectLibraryErrors(Diagnostics &diag);

} // namespace kelodbc

#endif
