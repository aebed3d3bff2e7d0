/*
 * Socket helpers: a poll loop with a deadline and an optional stop descriptor, and conversion of a
 * socket's peer or local address to text and port. A failure to read the address yields an empty
 * ip and port 0.
 */
#include "https/internal/socket_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace sorvanel::https::internal {
namespace {

SocketAddress AddressOf(const sockaddr_storage& address) {
  SocketAddress out;
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    out.port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    out.port = ntohs(v6.sin6_port);
  }
  out.ip = text;
  return out;
}

}  // namespace

bool WaitFor(int fd, short events, Clock::time_point deadline, int stopFd) {
  for (;;) {
    // Rounded up, so that a wait that returns false has reached its deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    // Each poll waits at most one second, after which the time left is recomputed; EINTR and
    // timeouts loop back the same way.
    const int ready =
        ::poll(fds, stopFd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    // The stop descriptor wins over `fd` when both are ready.
    if (stopFd >= 0 && fds[1].revents != 0) return false;
    // POLLERR or POLLHUP also count as ready; the following read or write then meets the failure.
    if (fds[0].revents != 0) return true;
  }
}

SocketAddress PeerAddress(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return AddressOf(address);
}

SocketAddress LocalAddress(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return AddressOf(address);
}

}  // namespace sorvanel::https::internal
