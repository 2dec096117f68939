// exports_connect.cpp - KelDBC_Connect and KelDBC_Disconnect.
#include "connection.h"
#include "error_queue.h"
#include "frame.h"
#include "keldbc.h"
#include "library_state.h"
#include "reply_reader.h"

#include <cstring>
#include <new>

using namespace keldbc;

namespace {

// The login request carries, from byte 8 on and in place of value: the
// login flag byte, the record mode byte, then database, location, user id
// and password, each with its terminator, and one spare byte. Its length is
// therefore the four text lengths plus 15.
constexpr std::size_t kLoginOverhead = 15;
constexpr std::size_t kLoginFlagOffset = 8;
constexpr std::size_t kRecordModeOffset = 9;
constexpr std::size_t kLoginTextsOffset = 10;

std::uint8_t *appendText(std::uint8_t *at, const char *text, std::size_t length) {
  std::memcpy(at, text, length);
  at[length] = '\0';
  return at + length + 1;
}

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

  const std::size_t d = std::strlen(database), l = std::strlen(location),
                    u = std::strlen(userId), p = std::strlen(password);
  // Summed one by one against the limit, so no sum can wrap.
  if (d > kMaxRequestSize || l > kMaxRequestSize || u > kMaxRequestSize ||
      p > kMaxRequestSize || d + l + u + p + kLoginOverhead > kMaxRequestSize) {
    push(errors::kInvalidConnectionInfo);
    return nullptr;
  }
  const std::size_t length = d + l + u + p + kLoginOverhead;

  std::uint8_t message[kMessageBufferSize];
  setHeaderField(message, offset::kLength, static_cast<std::uint16_t>(length));
  setHeaderField(message, offset::kOpcode, DBC_CONNECT);
  message[kLoginFlagOffset] = loginFlag != 0 ? 1 : 0;
  message[kRecordModeOffset] = recordMode != 0 ? 1 : 0;
  std::uint8_t *at = message + kLoginTextsOffset;
  at = appendText(at, database, d);
  at = appendText(at, location, l);
  at = appendText(at, userId, u);
  at = appendText(at, password, p);
  *at = 0; // spare byte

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
