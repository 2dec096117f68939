// link_socket.cpp - /proc/self/fd, fstat and a peeking recv.
#include "link_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace kelsql {

// Reads /proc/self/fd, where each entry's name is a descriptor number; without /proc the list is
// empty, so newConnectedSocket then finds nothing and returns -1.
std::vector<int> openSockets() {
  std::vector<int> sockets;
  DIR *directory = opendir("/proc/self/fd");
  if (directory == nullptr)
    return sockets;
  const int own = dirfd(directory);
  while (const dirent *entry = readdir(directory)) {
    char *end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Skips the entries that are not numbers, such as . and .., and the descriptor opendir itself
    // holds, which is open only while listing.
    if (end == entry->d_name || *end != '\0' || fd == own)
      continue;
    struct stat status {};
    if (fstat(static_cast<int>(fd), &status) == 0 && S_ISSOCK(status.st_mode))
      sockets.push_back(static_cast<int>(fd));
  }
  closedir(directory);
  // Sorted so that newConnectedSocket can binary_search a list taken earlier.
  std::sort(sockets.begin(), sockets.end());
  return sockets;
}

int newConnectedSocket(const std::vector<int> &before) {
  int found = -1;
  for (int fd : openSockets()) {
    if (std::binary_search(before.begin(), before.end(), fd))
      continue;
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
      continue;
    // A second new connected socket makes the choice ambiguous, so none is returned.
    if (found >= 0)
      return -1;
    found = fd;
  }
  return found;
}

bool socketLost(int socket) {
  pollfd entry{socket, POLLIN, 0};
  int ready;
  do {
    // A zero timeout only checks and never waits; a poll interrupted by a signal is retried, and a
    // poll error counts as not lost.
    ready = poll(&entry, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0)
    return false;
  return true; // readable between commands: closed, reset, or out of step
}

} // namespace kelsql
