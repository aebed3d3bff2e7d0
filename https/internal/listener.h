// INTERNAL to https/
// Listening and accepting: the server's listening socket, bound to the address of the
// settings, and the loop that accepts connections from it.
//
// Thread safety: AcceptUntil runs on one thread; port() may be read from any.
#ifndef SORVANEL_HTTPS_INTERNAL_LISTENER_H_
#define SORVANEL_HTTPS_INTERNAL_LISTENER_H_

#include <functional>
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
  // and owns it.
  static std::unique_ptr<Listener> Adopt(int fd);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // The port listened on (the one the system picked for port 0).
  int port() const { return port_; }

  // Accepts connections until `stopFd` becomes readable, handing each accepted socket
  // (non-blocking, closed on exec) to `take`, which then owns it.
  void AcceptUntil(int stopFd, const std::function<void(int fd)>& take);

  // Stops listening: later connections are refused by the system. Idempotent.
  void Close();

 private:
  Listener(int fd, int port) : fd_(fd), port_(port) {}
  int fd_;
  int port_;
};

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_LISTENER_H_
