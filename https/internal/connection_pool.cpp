#include "https/internal/connection_pool.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>

#include "https/connection_limits.h"
#include "https/internal/httplib_adapter.h"
#include "https/internal/linger.h"
#include "https/internal/problem_reply.h"
#include "https/internal/tls_stream.h"

namespace sorvanel::https::internal {

ConnectionPool::ConnectionPool(const HttpsServerSettings& settings, const HttpsHandler& handler,
                               const ExchangeLogger& logger, ServerState& state, GiveBack giveBack)
    : settings_(settings),
      handler_(handler),
      logger_(logger),
      state_(state),
      giveBack_(std::move(giveBack)),
      threadsForBodies_(settings.connectionThreads > kThreadsForBodiless
                            ? settings.connectionThreads - kThreadsForBodiless
                            : std::max(settings.connectionThreads, 1)) {
  for (int i = 0; i < std::max(settings.connectionThreads, 1); ++i) {
    threads_.emplace_back([this] { Work(); });
  }
}

ConnectionPool::~ConnectionPool() { Finish(); }

void ConnectionPool::Take(ConnectionPtr connection) {
  std::lock_guard lock(mutex_);
  waiting_.push_back(std::move(connection));
  WakeLatestIdle();
}

void ConnectionPool::Finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
    while (!idle_.empty()) WakeLatestIdle();
  }
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void ConnectionPool::WakeLatestIdle() {
  if (idle_.empty()) return;
  Idle* latest = idle_.back();
  idle_.pop_back();
  latest->woken = true;
  latest->wake.notify_one();
}

std::deque<ConnectionPtr>::iterator ConnectionPool::NextStartable() {
  return std::find_if(waiting_.begin(), waiting_.end(), [this](const ConnectionPtr& waiting) {
    return !waiting->needsBody || readingBodies_ < threadsForBodies_;
  });
}

void ConnectionPool::Work() {
  HttplibAdapter adapter(settings_, handler_, logger_, state_);
  Idle me;
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto next = NextStartable();
    if (next == waiting_.end()) {
      if (finishing_ && waiting_.empty()) return;
      idle_.push_back(&me);
      me.wake.wait(lock, [&me] { return me.woken; });
      me.woken = false;
      continue;
    }
    ConnectionPtr connection = std::move(*next);
    waiting_.erase(next);
    const bool body = connection->needsBody;
    readingBodies_ += body;
    lock.unlock();
    Serve(std::move(connection), adapter);
    lock.lock();
    readingBodies_ -= body;
    if (finishing_) {
      // Threads that went idle while a waiting body had no thread to take it would
      // otherwise sleep on once it has been served: all look again, and those with
      // nothing left to serve end.
      while (!idle_.empty()) WakeLatestIdle();
    } else if (body && !waiting_.empty()) {
      // A request with a body may start now; this thread looks first, another if more do.
      WakeLatestIdle();
    }
  }
}

void ConnectionPool::Serve(ConnectionPtr connection, HttplibAdapter& adapter) {
  bool linger = true;  // a refused head: the client may still be sending it
  if (connection->problem != RequestProblem::kNone) {
    AnswerProblem(*connection, handler_, logger_);
  } else {
    TlsStream stream(*connection);
    const bool last = connection->requests + 1 >= kKeepAliveMaxRequests || state_.stopping;
    const ExchangeOutcome outcome = adapter.ServeOne(stream, last);
    ++connection->requests;
    if (outcome.keepOpen && !state_.stopping) {
      giveBack_(std::move(connection));
      return;
    }
    linger = outcome.linger;
  }
  SSL_shutdown(connection->ssl.get());  // one try: a close_notify if the socket takes it
  ERR_clear_error();
  if (linger) LingerBeforeClose(connection->fd);
}

}  // namespace sorvanel::https::internal
