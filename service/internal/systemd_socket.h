// INTERNAL to service/
// The listening socket that systemd hands a socket-activated service: the protocol of
// sd_listen_fds(3), read directly so that the service needs no libsystemd. systemd
// (or systemd-socket-activate) passes descriptors from 3 on and says so in the
// environment: LISTEN_PID names the process they are meant for, LISTEN_FDS their
// number.
//
// Thread safety: reads and clears the environment; call it once at start, before any
// thread starts.
#ifndef SORVANEL_SERVICE_INTERNAL_SYSTEMD_SOCKET_H_
#define SORVANEL_SERVICE_INTERNAL_SYSTEMD_SOCKET_H_

#include <optional>
#include <string>

namespace sorvanel::service {

// The first descriptor systemd passes (SD_LISTEN_FDS_START).
inline constexpr int kFirstPassedDescriptor = 3;

struct PassedSocket {
  int fd = -1;       // -1: systemd passed none
  std::string host;  // the address it is bound to, e.g. "127.0.0.1" or "::1"
};

// The listening TCP socket that systemd passed to this process, marked close-on-exec;
// fd -1 when none was passed (no LISTEN_FDS, or descriptors meant for another process:
// the parent that started this one). Either way LISTEN_PID, LISTEN_FDS and
// LISTEN_FDNAMES are removed from the environment, so that no child takes them for
// its own.
// Neutral result: std::nullopt, with a one-line message in *error, when what was passed
// is not exactly one listening TCP stream socket (a malformed count, several sockets,
// a datagram or local socket, one that does not listen): the service would otherwise
// serve the wrong thing, or nothing.
// REQUIRES: no thread has started yet.
[[nodiscard]] std::optional<PassedSocket> TakeSystemdSocket(std::string* error);

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_INTERNAL_SYSTEMD_SOCKET_H_
