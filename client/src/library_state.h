// library_state.h - the process-wide state of the library.
//
// One instance per loaded library, shared by every connection. Nothing is
// locked: the caller serialises its calls.
#ifndef KELDBC_LIBRARY_STATE_H
#define KELDBC_LIBRARY_STATE_H

#include "error_queue.h"
#include "keldbc.h"
#include "pointer_list.h"

#include <cstdint>

namespace keldbc {

constexpr std::int32_t kDefaultConnectTimeout = 30;
constexpr std::int32_t kDefaultSendTimeout = 30;
constexpr std::int32_t kDefaultReceiveTimeout = 600;

// Whole seconds.
struct Timeouts {
  std::int32_t connectTimeout = kDefaultConnectTimeout;
  std::int32_t sendTimeout = kDefaultSendTimeout;
  std::int32_t receiveTimeout = kDefaultReceiveTimeout;
};

// The members are constructed in this order when the library is loaded and
// torn down in the reverse order when it is unloaded: first the connection
// list (its entries only; Connections still listed are neither closed nor
// freed), then the error queue with its records.
struct LibraryState {
  ErrorQueue errorQueue;
  PointerList connectionList; // items are Connection records
  Timeouts timeouts;
  KelDBC_ErrorCallback errorCallback = nullptr;
};

// The library's one instance.
LibraryState &library();

} // namespace keldbc

#endif
