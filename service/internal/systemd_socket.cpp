/*
 * Reads the sd_listen_fds environment by hand. It takes LISTEN_PID and LISTEN_FDS, clears them,
 * and, when they name this process, accepts one listening TCP stream socket at descriptor 3.
 * Unusable checks the descriptor with fstat and getsockopt before it is served, and BoundHost
 * reports the numeric address it is bound to.
 */
#include "service/internal/systemd_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace sorvanel::service {
namespace {

// A whole decimal number of the environment; std::nullopt when unset or malformed.
std::optional<long> EnvironmentNumber(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  long number = 0;
  // from_chars must consume the whole text: "12abc" stops at 'a' and gives nullopt, as does a
  // leading '+' or blank.
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return number;
}

// Returns -1 when getsockopt fails. No value it is compared with (SOCK_STREAM, AF_INET, AF_INET6,
// 1) equals -1, so a failed query counts as a mismatch.
int IntOption(int fd, int level, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  if (::getsockopt(fd, level, name, &value, &length) != 0) return -1;
  return value;
}

// Why `fd` cannot be served; empty when it is a listening TCP stream socket.
std::string Unusable(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return "is not a socket";
  if (IntOption(fd, SOL_SOCKET, SO_TYPE) != SOCK_STREAM) return "is not a stream socket";
  const int domain = IntOption(fd, SOL_SOCKET, SO_DOMAIN);
  if (domain != AF_INET && domain != AF_INET6) return "is not a TCP socket";
  if (IntOption(fd, SOL_SOCKET, SO_ACCEPTCONN) != 1) return "is not listening";
  return std::string();
}

// The numeric address `fd` is bound to.
std::string BoundHost(int fd) {
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return std::string();
  char text[INET6_ADDRSTRLEN] = "";
  // The address field is picked by family. Any family other than AF_INET6 takes the IPv4 branch,
  // and inet_ntop then fails for a non-IPv4 family, giving "".
  const void* address =
      bound.ss_family == AF_INET6
          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6&>(bound).sin6_addr)
          : static_cast<const void*>(&reinterpret_cast<sockaddr_in&>(bound).sin_addr);
  return ::inet_ntop(bound.ss_family, address, text, sizeof text) != nullptr ? text : "";
}

}  // namespace

std::optional<PassedSocket> TakeSystemdSocket(std::string* error) {
  const std::optional<long> pid = EnvironmentNumber("LISTEN_PID");
  // Presence is read apart from the number, so an unset LISTEN_FDS (nothing passed) is told apart
  // from a malformed one (an error). All values are read before unsetenv removes them.
  const bool announced = std::getenv("LISTEN_FDS") != nullptr;
  const std::optional<long> count = EnvironmentNumber("LISTEN_FDS");
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  // Descriptors meant for another process were that one's to close: none is ours.
  if (!announced || !pid || *pid != static_cast<long>(::getpid())) return PassedSocket{};
  // Only reached when LISTEN_PID names this process. A negative or unparsable count is then an
  // error, and zero means nothing was passed.
  if (!count || *count < 0) {
    *error = "systemd passed a malformed LISTEN_FDS";
    return std::nullopt;
  }
  if (*count == 0) return PassedSocket{};
  if (*count != 1) {
    *error = "systemd passed " + std::to_string(*count) +
             " sockets; the service listens on one (one ListenStream= in the socket unit)";
    return std::nullopt;
  }
  // With a count of exactly one, the socket is always descriptor 3.
  const int fd = kFirstPassedDescriptor;
  if (const std::string why = Unusable(fd); !why.empty()) {
    *error = "the socket that systemd passed " + why + " (the socket unit needs ListenStream=)";
    return std::nullopt;
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return PassedSocket{fd, BoundHost(fd)};
}

}  // namespace sorvanel::service
