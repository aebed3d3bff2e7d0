// INTERNAL to https/
// Listening and accepting: the server's listening socket, bound to the address of the
// settings, from which the event loop accepts connections.
//
// Thread safety: Accept and Close run on one thread (the event loop's); port() may be
// read from any.
#ifndef SORVANEL_HTTPS_INTERNAL_LISTENER_H_
#define SORVANEL_HTTPS_INTERNAL_LISTENER_H_

#include <memory>
#include <string>

namespace sorvanel::https::internal {

class Listener {
 public:
  // Resolves `host`, binds the first of its addresses that can be bound and listens.
  // Neutral result: nullptr, with a one-line message in *error (a host that does not
  // resolve, an address in use or not ours).
  [[nodiscard]] static std::unique_ptr<Listener> Open(const std::string& host, int port,
                                                      std::string* error);
  // Serves `fd`, a socket already bound and listening (one that systemd handed over),
  // and owns it; it is made non-blocking.
  static std::unique_ptr<Listener> Adopt(int fd);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // The port listened on (the one the system picked for port 0).
  int port() const { return port_; }

  // The listening socket (non-blocking), for the loop to wait on; -1 once closed.
  int fd() const { return fd_; }

  // One connection that waits to be accepted: its socket (non-blocking, closed on exec),
  // which the caller then owns. Neutral result: -1 when none waits or accepting failed
  // (out of descriptors: the caller tries again later).
  int Accept();

  // Stops listening: later connections are refused by the system. Idempotent.
  void Close();

 private:
  Listener(int fd, int port) : fd_(fd), port_(port) {}
  int fd_;
  int port_;
};

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_LISTENER_H_
