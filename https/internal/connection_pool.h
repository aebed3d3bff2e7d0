// INTERNAL to https/
// The connection pool: a bounded line of accepted connections and the threads that
// serve them, one connection a thread from its handshake to its close.
//
// A thread keeps its connection while requests come; an idle connection (silent after
// its handshake, or kept alive between requests) gives its thread up to one that waits
// (a new one after kFirstRequestGrace, a kept-alive one at once), so that silent
// clients cannot shut others out.
//
// Thread safety: Offer may be called from any thread; Stop from one that is not the
// pool's.
#ifndef SORVANEL_HTTPS_INTERNAL_CONNECTION_POOL_H_
#define SORVANEL_HTTPS_INTERNAL_CONNECTION_POOL_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "https/https_server.h"
#include "https/internal/socket_io.h"
#include "https/internal/tls_context.h"

namespace sorvanel::https::internal {

class HttplibAdapter;

// How often an idle connection looks whether others wait for its thread, and how long
// a new connection may sit silent before it gives its thread up to one that waits.
inline constexpr std::chrono::milliseconds kIdleSlice{50};
inline constexpr std::chrono::seconds kFirstRequestGrace{1};

class ConnectionPool {
 public:
  // Starts settings.connectionThreads threads. `stopFd` becomes readable when the
  // server stops. REQUIRES: the arguments outlive the pool.
  ConnectionPool(const HttpsServerSettings& settings, const TlsContext& tls,
                 const HttpsHandler& handler, const ExchangeLogger& logger, int stopFd);
  // Stop().
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // Takes the accepted socket `fd` into the line, or closes it at once when
  // settings.pendingConnections already wait.
  void Offer(int fd);

  // Closes the connections that wait and those idle between requests; a request under
  // way is read, handled and answered (with "Connection: close"). BeginStop only says
  // so; Stop also returns when every thread has ended. Both idempotent.
  void BeginStop();
  void Stop();

 private:
  void ServeLoop();
  void Serve(int fd, HttplibAdapter& adapter);
  void ServeRequests(int fd, SSL* ssl, HttplibAdapter& adapter, bool& linger);
  bool Handshake(int fd, SSL* ssl);
  bool WaitForRequest(int fd, SSL* ssl, Clock::time_point deadline,
                      Clock::time_point yieldAfter) const;

  const HttpsServerSettings& settings_;
  const TlsContext& tls_;
  const HttpsHandler& handler_;
  const ExchangeLogger& logger_;
  const int stopFd_;

  std::mutex mutex_;
  std::condition_variable connectionWaiting_;
  std::deque<int> pending_;
  std::atomic<std::size_t> pendingCount_{0};
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_CONNECTION_POOL_H_
