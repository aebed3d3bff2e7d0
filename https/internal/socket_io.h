// INTERNAL to https/
// The small socket routines that the server's parts share: waiting for a socket with a
// deadline, and the addresses of a connection's two ends as text.
//
// Pure functions of their arguments and the sockets; safe on any thread.
#ifndef SORVANEL_HTTPS_INTERNAL_SOCKET_IO_H_
#define SORVANEL_HTTPS_INTERNAL_SOCKET_IO_H_

#include <chrono>
#include <string>

namespace sorvanel::https::internal {

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events` (poll's POLLIN, POLLOUT), the stop pipe has
// been written (when `stopFd` >= 0), or `deadline` passes. Returns true only when `fd`
// is ready.
bool WaitFor(int fd, short events, Clock::time_point deadline, int stopFd = -1);

struct SocketAddress {
  std::string ip;  // "127.0.0.1", "::1"; empty when it cannot be told
  int port = 0;
};

// The address of the peer of `fd`, and of its own end.
SocketAddress PeerAddress(int fd);
SocketAddress LocalAddress(int fd);

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_SOCKET_IO_H_
