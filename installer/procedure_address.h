// procedure_address.h - typed access to an address from GetProcAddress.
#ifndef KELSETUP_PROCEDURE_ADDRESS_H
#define KELSETUP_PROCEDURE_ADDRESS_H

#include <windows.h>

namespace kelsetup {

// The exported function at `address` as the function type F, or null.
// The detour through void (*)() keeps the compiler from warning about a
// cast between unrelated function types: the caller vouches for F.
template <typename F> F procedureAs(FARPROC address) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(address));
}

} // namespace kelsetup

#endif
