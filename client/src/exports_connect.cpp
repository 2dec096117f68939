// exports_connect.cpp - KelDBC_Connect and KelDBC_Disconnect.
#include "connection.h"
#include "error_queue.h"
#include "messages.h"
#include "keldbc.h"
#include "library_state.h"

#include <cstring>
#include <new>

using namespace keldbc;

namespace {

// Closes and frees a Connection that never reached the connection list.
void discard(Connection *connection) {
  connection->closeSocket();
  delete connection;
}

} // namespace

extern "C" {

// The Connection is listed only once the server has accepted the login; on
// every failure it is closed and freed, and the connection list is as it was.
KELDBC_API KelDBC_Handle KELDBC_CALL KelDBC_Connect(const char *server, int32_t recordMode,
                                                    const char *database, const char *location,
                                                    const char *userId, const char *password,
                                                    int32_t loginFlag) {
  library().errorQueue.clear();
  if (database == nullptr || database[0] == '\0') {
    push(errors::kInvalidDatabaseName);
    return nullptr;
  }
  if (location == nullptr || location[0] == '\0') {
    push(errors::kInvalidDatabaseLocation);
    return nullptr;
  }
  if (userId == nullptr || userId[0] == '\0') {
    push(errors::kInvalidUserId);
    return nullptr;
  }
  if (password == nullptr)
    password = "";

  const LoginFields fields{loginFlag != 0, recordMode != 0, database, location, userId, password};
  if (loginRequestLength(fields) == 0) {
    push(errors::kInvalidConnectionInfo);
    return nullptr;
  }
  std::uint8_t message[kMessageBufferSize];
  buildLoginRequest(message, fields);

  auto *connection = new (std::nothrow) Connection;
  if (connection == nullptr) {
    push(errors::kNotEnoughMemory);
    return nullptr;
  }
  connection->recordMode = recordMode;
  std::strncat(connection->databaseName, database, kMaxDatabaseName);

  if (!connection->openSocket(server) || !connection->exchange(message) ||
      finalValue(message) == 0) {
    discard(connection);
    return nullptr;
  }
  // A Connection that cannot be listed is of no use to the caller: it is
  // given up like a refused login, with the memory error reported.
  if (!library().connectionList.append(connection)) {
    push(errors::kNotEnoughMemory);
    discard(connection);
    return nullptr;
  }
  return reinterpret_cast<KelDBC_Handle>(connection);
}

// Sends nothing: the server learns of the end from the socket closing.
KELDBC_API int32_t KELDBC_CALL KelDBC_Disconnect(KelDBC_Handle handle) {
  LibraryState &state = library();
  state.errorQueue.clear();
  Connection *connection = checkHandle(handle);
  if (connection == nullptr)
    return 0;
  state.connectionList.remove(state.connectionList.entryOf(connection));
  discard(connection);
  return 1;
}

} // extern "C"
