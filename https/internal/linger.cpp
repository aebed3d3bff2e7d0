/*
 * Half-closes the socket, then reads and drops incoming bytes until the client closes, an error
 * occurs, or kLingerTime or kLingerBytes is reached.
 */
#include "https/internal/linger.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "https/internal/socket_io.h"

namespace sorvanel::https::internal {

void LingerBeforeClose(int fd) {
  ::shutdown(fd, SHUT_WR);
  const auto deadline = Clock::now() + kLingerTime;
  std::size_t drained = 0;
  char buffer[16384];
  while (drained < kLingerBytes && WaitFor(fd, POLLIN, deadline)) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero is the client's close; EINTR or EAGAIN only waits again.
    if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) break;
    if (n > 0) drained += static_cast<std::size_t>(n);
  }
}

}  // namespace sorvanel::https::internal
