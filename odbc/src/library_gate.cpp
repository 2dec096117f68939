#include "library_gate.h"

namespace kelodbc {

namespace {

// Process-wide by nature, like keldbc's own state that they guard.
struct LibraryUse {
  int environments = 0;
  int connectTimeout = 0;
  int receiveTimeout = 0;
};

LibraryUse &libraryUse() {
  static LibraryUse use;
  return use;
}

} // namespace

std::recursive_mutex &driverLock() {
  static std::recursive_mutex lock;
  return lock;
}

bool enterLibrary() {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  LibraryUse &use = libraryUse();
  if (use.environments == 0) {
    if (KelDBC_Init(nullptr) == 0)
      return false;
    use.connectTimeout = 0;
    use.receiveTimeout = 0;
  }
  ++use.environments;
  return true;
}

void leaveLibrary() {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  LibraryUse &use = libraryUse();
  if (use.environments > 0 && --use.environments == 0)
    KelDBC_Stop();
}

void useTimeouts(int connectTimeout, int receiveTimeout) {
  LibraryUse &use = libraryUse();
  if (use.connectTimeout == connectTimeout && use.receiveTimeout == receiveTimeout)
    return;
  KelDBC_SetTimeout(connectTimeout, 0, receiveTimeout);
  use.connectTimeout = connectTimeout;
  use.receiveTimeout = receiveTimeout;
}

void collectLibraryErrors(Diagnostics &diag) {
  // keldbc keeps at most 64 errors per call; the bound only guards against
  // a library that never reports the end.
  for (int i = 0; i < 256; ++i) {
    char state[6] = {0};
    char message[1024] = {0};
    int32_t native = 0;
    int32_t length = KelDBC_GetError(state, message, sizeof message, &native);
    if (length <= 0)
      return;
    addLibraryDiag(diag, state, message, native);
  }
}

} // namespace kelodbc
