// exports_errors.cpp - KelDBC_GetError.
#include "keldbc.h"
#include "library_state.h"

using namespace keldbc;

extern "C" {

// Does not empty the queue and checks no handle: it is how the caller reads
// the errors of the previous call.
KELDBC_API int32_t KELDBC_CALL KelDBC_GetError(char *sqlState, char *messageText,
                                               int32_t bufferSize,
                                               int32_t *nativeCode) {
  return library().errorQueue.pop(sqlState, messageText, bufferSize, nativeCode);
}

} // extern "C"
