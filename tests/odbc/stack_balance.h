// stack_balance.h - on 32-bit Windows, whether the driver's entry points
// remove their own arguments from the stack (the Windows API convention
// that a driver manager calls them with). A caller built with frame
// pointers restores its stack pointer after each call and would never
// notice a mismatch, so each call is measured.
#ifndef KELODBC_TEST_STACK_BALANCE_H
#define KELODBC_TEST_STACK_BALANCE_H

#include "odbc_api.h"

#include <string>

namespace kelodbc::test {

// Replaces every entry of api with a wrapper that calls the original through
// a thunk comparing the stack pointer before the arguments are pushed with
// the one after the call returns. False (and api untouched) where there is
// nothing to measure: anything but i686. One api at a time per process.
bool watchStackBalance(OdbcApi &api);

// Whether the measurement tells a function that leaves its arguments on
// the stack (the C convention) from one that removes them; true where
// nothing is measured.
bool measurementWorks();

// "name moved the stack by N bytes" for each entry point that did, and how
// many calls were measured in all.
std::string stackImbalances();
long measuredCalls();

} // namespace kelodbc::test

#endif
