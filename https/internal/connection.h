// INTERNAL to https/
// One client connection as the server's parts hand it to each other, and the state of
// the running server that they all read.
//
// A Connection belongs to one part at a time: the event loop while it waits for a
// request's head, a connection thread while its request is served. Its destructor
// closes the TLS session and the socket. ServerState is shared: its members are atomic.
#ifndef SORVANEL_HTTPS_INTERNAL_CONNECTION_H_
#define SORVANEL_HTTPS_INTERNAL_CONNECTION_H_

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "https/https_server.h"
#include "https/internal/request_head.h"
#include "https/internal/socket_io.h"
#include "https/internal/tls_context.h"

namespace sorvanel::https::internal {

struct ServerState {
  // Set by Stop: replies say "Connection: close", nothing is kept alive.
  std::atomic<bool> stopping{false};
  // From then on, the time by which requests still arriving must have arrived.
  std::atomic<Clock::rep> drainDeadline{Clock::time_point::max().time_since_epoch().count()};
  // Connections open (accepted and not yet closed), wherever they are.
  std::atomic<std::size_t> open{0};
  // Bytes of request bodies held by the requests under way.
  std::atomic<std::size_t> bodyBytes{0};

  Clock::time_point DrainDeadline() const {
    return Clock::time_point(Clock::duration(drainDeadline.load()));
  }
};

struct Connection {
  enum class Phase { kHandshake, kHead };

  // Takes `fd`, an accepted socket, and counts it open in `state`.
  Connection(int socket, ServerState& serverState)
      : fd(socket), peer(PeerAddress(socket).ip), state(serverState) {
    ++state.open;
  }
  ~Connection() {
    ssl.reset();
    ::close(fd);
    --state.open;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const int fd;
  const std::string peer;  // the client's IP address
  ServerState& state;
  SslPtr ssl;
  Phase phase = Phase::kHandshake;
  // What has been read and not yet consumed: a head (and whatever followed it).
  std::string buffer;
  std::size_t consumed = 0;  // bytes of `buffer` already read by the connection thread
  HeadScanner scanner;       // over `buffer`, for the head being received
  // When the loop gives up on the current phase, and since when it has waited.
  Clock::time_point deadline;
  Clock::time_point waitingSince;
  std::uint32_t watched = 0;  // the events the loop waits for (epoll's), 0 when none
  std::size_t requests = 0;   // requests answered on it
  bool needsBody = false;     // the complete head declares a body
  RequestProblem problem = RequestProblem::kNone;  // the loop's verdict on the head

  // The bytes read and not yet consumed.
  std::size_t Unread() const { return buffer.size() - consumed; }
};

using ConnectionPtr = std::unique_ptr<Connection>;

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_CONNECTION_H_
