// exports_lifecycle.cpp - KelDBC_Init, KelDBC_SetTimeout, KelDBC_Stop.
#include "connection.h"
#include "keldbc.h"
#include "library_state.h"
#include "platform.h"

using namespace keldbc;

extern "C" {

// Leaves the library state untouched when the sockets layer does not start;
// otherwise installs callback (null included) and resets the timeouts, which
// empties the error queue.
KELDBC_API int32_t KELDBC_CALL KelDBC_Init(KelDBC_ErrorCallback callback) {
  if (!platform::startSockets())
    return 0;
  library().errorCallback = callback;
  KelDBC_SetTimeout(0, 0, 0);
  return 1;
}

KELDBC_API int32_t KELDBC_CALL KelDBC_SetTimeout(int32_t connectTimeout,
                                                 int32_t sendTimeout,
                                                 int32_t receiveTimeout) {
  LibraryState &state = library();
  state.errorQueue.clear();
  state.timeouts.connectTimeout = connectTimeout < 1 ? kDefaultConnectTimeout : connectTimeout;
  state.timeouts.sendTimeout = sendTimeout < 1 ? kDefaultSendTimeout : sendTimeout;
  state.timeouts.receiveTimeout = receiveTimeout < 1 ? kDefaultReceiveTimeout : receiveTimeout;
  return 1;
}

// Nothing is sent: each server learns of the end from its socket closing.
// The callback and the timeouts stay as they are.
KELDBC_API int32_t KELDBC_CALL KelDBC_Stop(void) {
  LibraryState &state = library();
  state.errorQueue.clear();
  for (int32_t n = state.connectionList.count; n > 0; --n) {
    auto *connection = static_cast<Connection *>(state.connectionList.last->item);
    connection->closeSocket();
    delete connection;
    state.connectionList.removeTail();
  }
  platform::stopSockets();
  return 1;
}

} // extern "C"
