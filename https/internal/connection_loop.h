// INTERNAL to https/
// The event loop: one thread that accepts connections, runs their TLS handshakes, keeps
// them while they are idle and receives each request's head, holding no other thread
// meanwhile. A connection whose head is complete, or broke a limit (too long a request
// line or head, too slow a head), goes to the connection pool through `dispatch`; the
// pool gives a kept-alive connection back once its request is answered.
//
// Deadlines (connection_limits.h): kHandshakeTimeout for the handshake, kHeadTimeout
// for a head (408 when some of it came), kKeepAliveTimeout for an idle kept-alive
// connection; a connection over a deadline that sent nothing of a request is closed
// without a word. When maxConnections are open and another arrives, the connection
// that has waited longest in the loop is closed.
//
// Thread safety: GiveBack and BeginDrain may be called from any thread; the rest from
// the thread that made the loop.
#ifndef SORVANEL_HTTPS_INTERNAL_CONNECTION_LOOP_H_
#define SORVANEL_HTTPS_INTERNAL_CONNECTION_LOOP_H_

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "https/internal/connection.h"
#include "https/internal/listener.h"
#include "https/internal/tls_context.h"

namespace sorvanel::https::internal {

class ConnectionLoop {
 public:
  using Dispatch = std::function<void(ConnectionPtr)>;

  // REQUIRES: the arguments outlive the loop.
  ConnectionLoop(Listener& listener, const TlsContext& tls, ServerState& state,
                 std::size_t maxConnections, Dispatch dispatch);
  // BeginDrain() and Join().
  ~ConnectionLoop();
  ConnectionLoop(const ConnectionLoop&) = delete;
  ConnectionLoop& operator=(const ConnectionLoop&) = delete;

  // Starts the loop's thread. Neutral result: false, with a message in *error.
  [[nodiscard]] bool Start(std::string* error);

  // A connection whose request has been answered, to wait for its next one. Once the
  // loop drains, it is closed instead.
  void GiveBack(ConnectionPtr connection);

  // Stops accepting and closes the connections that hold nothing of a request; a head
  // under way gets until the state's drain deadline. The loop's thread ends once it
  // holds no connection. Idempotent.
  void BeginDrain();
  // Waits for the loop's thread to end.
  void Join();

 private:
  void Run();
  void TakeInbox();
  void StartDrain();
  void AcceptAll();
  void Admit(int fd);
  void Register(ConnectionPtr connection);
  void Advance(Connection& connection);
  bool Handshake(Connection& connection);
  void ReadHead(Connection& connection);
  void Watch(Connection& connection, std::uint32_t events);
  void Hand(Connection& connection);
  void Drop(int fd);
  bool DropOldest();
  void Sweep();

  Listener& listener_;
  const TlsContext& tls_;
  ServerState& state_;
  const std::size_t maxConnections_;
  const Dispatch dispatch_;
  int epoll_ = -1;
  int wake_ = -1;  // an eventfd: GiveBack and BeginDrain write it
  std::unordered_map<int, ConnectionPtr> connections_;
  bool draining_ = false;                // the loop's own view
  Clock::time_point acceptPausedUntil_;  // out of descriptors: accepting waits a little

  std::mutex mutex_;  // guards the members below
  std::vector<ConnectionPtr> inbox_;
  bool drainAsked_ = false;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_CONNECTION_LOOP_H_
