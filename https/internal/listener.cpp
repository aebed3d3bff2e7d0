/*
 * Creates the listening socket, either by resolving a host and binding the first usable address or
 * by taking over one already listening, and accepts connections from it without blocking. Both
 * paths read the port back from the socket itself, so port 0 reports the number the system chose.
 * The descriptor is owned until Close or destruction.
 */
#include "https/internal/listener.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "https/internal/socket_io.h"

namespace sorvanel::https::internal {

std::unique_ptr<Listener> Listener::Open(const std::string& host, int port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // AI_NUMERICSERV: the port is passed as decimal text, so no service-name lookup takes place.
  const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status != 0 || found == nullptr) {
    *error = "cannot resolve the address " + host + ": " + ::gai_strerror(status);
    return nullptr;
  }
  // Frees the address list on every return below, the successful one included.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  std::string reason = "no address";
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                            address->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, address->ai_addr, address->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
      return std::unique_ptr<Listener>(new Listener(fd, LocalAddress(fd).port));
    }
    // Keeps the errno of the last bind or listen failure for the message; a socket() failure
    // leaves the reason unchanged.
    reason = std::strerror(errno);
    ::close(fd);
  }
  *error = "cannot listen on " + host + ":" + service + ": " + reason;
  return nullptr;
}

std::unique_ptr<Listener> Listener::Adopt(int fd) {
  // The loop accepts until none waits: a socket handed over blocking would stop it in
  // accept() instead.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return std::unique_ptr<Listener>(new Listener(fd, LocalAddress(fd).port));
}

Listener::~Listener() { Close(); }

void Listener::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int Listener::Accept() {
  if (fd_ < 0) return -1;
  for (;;) {
    // EINTR retries; EAGAIN when none waits, or running out of descriptors, returns -1 for the
    // caller to try later.
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace sorvanel::https::internal
