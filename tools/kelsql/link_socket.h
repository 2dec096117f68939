// link_socket.h - the socket under a connection, which the library does not
// hand out: found by comparing the process's sockets before and after the
// connect, and watched between commands.
//
// The protocol has no request to cancel a statement, and calls into the
// library must not overlap, so nothing in the library can stop a call that
// waits for a reply. Shutting the socket down (never closing it: the
// library still owns the descriptor) makes that wait end at once with a
// link failure, and tells the server its client has gone.
#ifndef KELSQL_LINK_SOCKET_H
#define KELSQL_LINK_SOCKET_H

#include <vector>

namespace kelsql {

// The descriptors of the sockets this process has open, ascending.
std::vector<int> openSockets();

// The one connected socket opened since before was taken, or -1 when there
// is not exactly one.
int newConnectedSocket(const std::vector<int> &before);

// True when the peer has closed or reset socket, or when it has sent
// something: between commands the server sends nothing, so either way the
// connection cannot be used. Does not wait.
bool socketLost(int socket);

} // namespace kelsql

#endif
