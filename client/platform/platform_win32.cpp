// platform_win32.cpp - Windows implementation of the platform layer
// (Windows Sockets 1.1 calls only).
#include "platform.h"

#include <winsock2.h>
#include <windows.h>

#include <cstring>

namespace keldbc::platform {

namespace {

SOCKET handle(Socket socket) { return static_cast<SOCKET>(socket); }

WaitResult waitFor(Socket socket, bool forWrite, std::int32_t seconds) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(handle(socket), &set);
  timeval limit{static_cast<long>(seconds), 0};
  const int rc = ::select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr,
                          nullptr, &limit);
  if (rc == SOCKET_ERROR)
    return WaitResult::Failed;
  return rc == 0 ? WaitResult::TimedOut : WaitResult::Ready;
}

} // namespace

bool startSockets() {
  WSADATA info;
  return ::WSAStartup(0x0101, &info) == 0;
}

void stopSockets() { ::WSACleanup(); }

void closeSocket(Socket socket) { ::closesocket(handle(socket)); }

Socket createTcpSocket() {
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  return s == INVALID_SOCKET ? kInvalidSocket : static_cast<Socket>(s);
}

bool localHostName(char *name, std::size_t size) {
  return ::gethostname(name, static_cast<int>(size)) == 0;
}

bool resolveIPv4(const char *host, std::uint8_t address[4]) {
  const hostent *found = ::gethostbyname(host);
  if (found == nullptr || found->h_addrtype != AF_INET ||
      found->h_addr_list == nullptr || found->h_addr_list[0] == nullptr)
    return false;
  std::memcpy(address, found->h_addr_list[0], 4);
  return true;
}

// A refused socket fails its next connect here (Wine reports it as an error
// other than refusal), so it is replaced by a fresh one for the next attempt.
ConnectResult connectIPv4(Socket *socket, const std::uint8_t address[4],
                          std::uint16_t port) {
  if (*socket == kInvalidSocket)
    return ConnectResult::Failed;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = ::htons(port);
  std::memcpy(&to.sin_addr, address, 4);
  if (::connect(handle(*socket), reinterpret_cast<const sockaddr *>(&to),
                sizeof to) == 0)
    return ConnectResult::Connected;
  if (::WSAGetLastError() != WSAECONNREFUSED)
    return ConnectResult::Failed;
  ::closesocket(handle(*socket));
  *socket = createTcpSocket();
  return ConnectResult::Refused;
}

WaitResult waitWritable(Socket socket, std::int32_t seconds) {
  return waitFor(socket, true, seconds);
}

WaitResult waitReadable(Socket socket, std::int32_t seconds) {
  return waitFor(socket, false, seconds);
}

long sendBytes(Socket socket, const void *bytes, std::size_t count) {
  const int sent = ::send(handle(socket), static_cast<const char *>(bytes),
                          static_cast<int>(count), 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

long receiveBytes(Socket socket, void *bytes, std::size_t count, bool peek) {
  const int got = ::recv(handle(socket), static_cast<char *>(bytes),
                         static_cast<int>(count), peek ? MSG_PEEK : 0);
  return got == SOCKET_ERROR ? -1 : got;
}

bool bytesWaiting(Socket socket, std::int32_t *count) {
  u_long waiting = 0;
  if (::ioctlsocket(handle(socket), FIONREAD, &waiting) != 0)
    return false;
  *count = static_cast<std::int32_t>(waiting);
  return true;
}

void sleepMilliseconds(std::int32_t milliseconds) {
  ::Sleep(static_cast<DWORD>(milliseconds));
}

std::uint64_t clockMilliseconds() { return ::GetTickCount64(); }

} // namespace keldbc::platform

// The library's entry routine does nothing on attach or detach; the C++
// runtime constructs and tears down the library state around it.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
