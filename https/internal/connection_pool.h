// INTERNAL to https/
// The connection pool: the threads that serve the requests whose heads the event loop
// has received, one request a thread at a time: read the body, run the handler, write
// the reply; then give a kept-alive connection back to the loop, or close it (lingering
// when a body was left unread).
//
// Requests wait in a line for a thread. Of `connectionThreads`, kThreadsForBodiless
// (when there are more than that) take only requests without a body, so that health
// checks and other quick requests are answered while slow uploads hold the rest. The
// thread that went idle last is woken first, so that a steady load keeps to as few
// threads as it needs: each thread that allocates holds memory of its own (its malloc
// arena, OpenSSL's and httplib's state), which a rotation through every thread would
// grow for nothing.
//
// Thread safety: Take may be called from any thread (the loop's); BeginStop and Finish
// from one that is not the pool's.
#ifndef SORVANEL_HTTPS_INTERNAL_CONNECTION_POOL_H_
#define SORVANEL_HTTPS_INTERNAL_CONNECTION_POOL_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "https/https_server.h"
#include "https/internal/connection.h"

namespace sorvanel::https::internal {

class HttplibAdapter;

// Two: a load balancer's probe and one more quick request at a time.
inline constexpr int kThreadsForBodiless = 2;

class ConnectionPool {
 public:
  using GiveBack = std::function<void(ConnectionPtr)>;

  // Starts settings.connectionThreads threads (at least one). REQUIRES: the arguments
  // outlive the pool.
  ConnectionPool(const HttpsServerSettings& settings, const HttpsHandler& handler,
                 const ExchangeLogger& logger, ServerState& state, GiveBack giveBack);
  // Finish().
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // A connection whose head is complete (or whose head the loop refused: its problem is
  // set), to be served.
  void Take(ConnectionPtr connection);

  // Serves every connection taken, then ends the threads. Idempotent.
  void Finish();

 private:
  void Work();
  std::deque<ConnectionPtr>::iterator NextStartable();
  void Serve(ConnectionPtr connection, HttplibAdapter& adapter);

  const HttpsServerSettings& settings_;
  const HttpsHandler& handler_;
  const ExchangeLogger& logger_;
  ServerState& state_;
  const GiveBack giveBack_;
  const int threadsForBodies_;  // at most this many threads read bodies at once

  // A thread waiting for work, on its own condition, so that one in particular can be
  // woken.
  struct Idle {
    std::condition_variable wake;
    bool woken = false;
  };
  void WakeLatestIdle();  // REQUIRES: mutex_ held

  std::mutex mutex_;
  std::vector<Idle*> idle_;  // the thread that went idle last at the back
  std::deque<ConnectionPtr> waiting_;
  int readingBodies_ = 0;
  bool finishing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_CONNECTION_POOL_H_
