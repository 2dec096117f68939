// client_checks.h - calling the exports and checking what they hand back
// against their documented results, for the fuzz targets.
#ifndef KEL_FUZZ_CLIENT_CHECKS_H
#define KEL_FUZZ_CLIENT_CHECKS_H

#include "keldbc.h"

#include <cstdint>

namespace kel::fuzz {

// Stops the run with a crash the fuzzer keeps when ok is false.
void check(bool ok);

// An ErrorCallback that reads both texts whole (the sanitizers check that
// they end within their memory).
void KELDBC_CALL onError(const char *sqlState, const char *message, std::int32_t nativeCode);

// Takes every queued error out, checking each record's shape.
void drainErrors();

// Calls the export that which (mod 16) chooses on handle, with out-buffers
// of exactly their documented sizes on the heap, and checks its result and
// what it wrote.
void runExport(KelDBC_Handle handle, std::uint8_t which);

} // namespace kel::fuzz

#endif
