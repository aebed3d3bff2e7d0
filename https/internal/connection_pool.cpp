#include "https/internal/connection_pool.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "https/connection_limits.h"
#include "https/internal/httplib_adapter.h"
#include "https/internal/linger.h"
#include "https/internal/tls_stream.h"

namespace sorvanel::https::internal {

ConnectionPool::ConnectionPool(const HttpsServerSettings& settings, const TlsContext& tls,
                               const HttpsHandler& handler, const ExchangeLogger& logger,
                               int stopFd)
    : settings_(settings), tls_(tls), handler_(handler), logger_(logger), stopFd_(stopFd) {
  for (int i = 0; i < std::max(settings.connectionThreads, 1); ++i) {
    threads_.emplace_back([this] { ServeLoop(); });
  }
}

ConnectionPool::~ConnectionPool() { Stop(); }

void ConnectionPool::Offer(int fd) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || pending_.size() >= settings_.pendingConnections) {
      ::close(fd);  // every thread busy and the waiting line full: refused at once
      return;
    }
    pending_.push_back(fd);
    pendingCount_ = pending_.size();
  }
  connectionWaiting_.notify_one();
}

void ConnectionPool::BeginStop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  connectionWaiting_.notify_all();
}

void ConnectionPool::Stop() {
  BeginStop();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  std::lock_guard lock(mutex_);
  for (int fd : pending_) ::close(fd);
  pending_.clear();
  pendingCount_ = 0;
}

void ConnectionPool::ServeLoop() {
  HttplibAdapter adapter(settings_.maxBodyBytes, handler_, logger_, stopping_);
  for (;;) {
    int fd = -1;
    {
      std::unique_lock lock(mutex_);
      connectionWaiting_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (stopping_) return;
      fd = pending_.front();
      pending_.pop_front();
      pendingCount_ = pending_.size();
    }
    Serve(fd, adapter);
  }
}

bool ConnectionPool::WaitForRequest(int fd, SSL* ssl, Clock::time_point deadline,
                                    Clock::time_point yieldAfter) const {
  for (;;) {
    if (SSL_has_pending(ssl) == 1) return true;
    if (stopping_) return false;
    const auto now = Clock::now();
    // An idle connection gives its thread up to one that waits for it.
    if (pendingCount_ > 0 && now >= yieldAfter) return false;
    if (now >= deadline) return false;
    if (WaitFor(fd, POLLIN, std::min(deadline, now + kIdleSlice), stopFd_)) return true;
  }
}

bool ConnectionPool::Handshake(int fd, SSL* ssl) {
  // Bounded in time; a slow one gives its thread up to a connection that waits, as a
  // silent one does between requests.
  const auto start = Clock::now();
  const auto deadline = start + kHandshakeTimeout;
  return AcceptTls(ssl, [&](short events) {
    for (;;) {
      const auto now = Clock::now();
      if (now >= deadline || stopping_) return false;
      if (pendingCount_ > 0 && now >= start + kFirstRequestGrace) return false;
      if (WaitFor(fd, events, std::min(deadline, now + kIdleSlice), stopFd_)) return true;
    }
  });
}

void ConnectionPool::ServeRequests(int fd, SSL* ssl, HttplibAdapter& adapter, bool& linger) {
  TlsStream stream(fd, ssl);
  for (std::size_t count = 0; count < kKeepAliveMaxRequests; ++count) {
    // The first request may take as long as a stall; later ones as the idle time of a
    // kept-alive connection.
    const auto now = Clock::now();
    const auto wait = now + (count == 0 ? kStallTimeout : kKeepAliveTimeout);
    const auto yieldAfter = count == 0 ? now + kFirstRequestGrace : now;
    if (!WaitForRequest(fd, ssl, wait, yieldAfter)) break;
    const bool last = count + 1 == kKeepAliveMaxRequests || stopping_;
    const ExchangeOutcome outcome = adapter.ServeOne(stream, last);
    linger = outcome.linger;
    if (!outcome.keepOpen || stopping_) break;
  }
  SSL_shutdown(ssl);  // one try: a close_notify if the socket takes it
  ERR_clear_error();
}

void ConnectionPool::Serve(int fd, HttplibAdapter& adapter) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  SslPtr ssl = tls_.NewSession(fd);
  bool linger = false;
  if (ssl && Handshake(fd, ssl.get())) ServeRequests(fd, ssl.get(), adapter, linger);
  if (linger) LingerBeforeClose(fd);
  ssl.reset();
  ::close(fd);
}

}  // namespace sorvanel::https::internal
