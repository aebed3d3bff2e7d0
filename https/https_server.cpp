// The server as a whole: the parts of https/internal/ put together. The event loop
// accepts connections, runs TLS handshakes and receives request heads; the pool's
// threads read each body, run the handler and write its reply, and give kept-alive
// connections back to the loop.
#include "https/https_server.h"

#include <algorithm>
#include <mutex>

#include "https/internal/connection.h"
#include "https/internal/connection_loop.h"
#include "https/internal/connection_pool.h"
#include "https/internal/httplib_adapter.h"
#include "https/internal/listener.h"
#include "https/internal/tls_context.h"

namespace sorvanel::https {

// Each problem has one status here; kHeadTimedOut and kBodyTimedOut both end at 408. Every named
// value returns inside the switch.
int ProblemStatus(RequestProblem problem) {
  switch (problem) {
    case RequestProblem::kNone:
      return 200;
    case RequestProblem::kBodyTooLarge:
      return 413;
    case RequestProblem::kMalformed:
      return 400;
    case RequestProblem::kRequestLineTooLong:
      return 414;
    case RequestProblem::kHeadTooLarge:
      return 431;
    case RequestProblem::kHeadTimedOut:
    case RequestProblem::kBodyTimedOut:
      return 408;
    case RequestProblem::kOverloaded:
      return 503;
  }
  // Reached only for a value outside the enum's named ones, such as a cast integer; it is answered
  // like a malformed request.
  return 400;
}

// Members are destroyed in reverse order: the loop first (its destructor drains and joins), then
// the pool, then the listener and TLS context they were built on.
struct HttpsServer::Impl {
  HttpsServerSettings settings;
  HttpsHandler handler;
  ExchangeLogger logger;
  internal::ServerState state;
  std::unique_ptr<internal::TlsContext> tls;
  std::unique_ptr<internal::Listener> listener;
  std::unique_ptr<internal::ConnectionPool> pool;
  std::unique_ptr<internal::ConnectionLoop> loop;
  std::mutex mutex;
  bool stopped = false;
};

HttpsServer::HttpsServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Stop is idempotent, so a server stopped by hand is not stopped twice here.
HttpsServer::~HttpsServer() { Stop(); }

std::unique_ptr<HttpsServer> HttpsServer::Start(const HttpsServerSettings& settings,
                                                HttpsHandler handler, ExchangeLogger logger,
                                                std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  // Zero or a negative thread count becomes one thread.
  impl->settings.connectionThreads = std::max(settings.connectionThreads, 1);
  impl->handler = std::move(handler);
  impl->logger = std::move(logger);
  // A socket handed over is owned from here on, closed with impl whatever happens next.
  if (settings.listenFd >= 0) impl->listener = internal::Listener::Adopt(settings.listenFd);
  impl->tls = internal::TlsContext::Load(settings.certFile, settings.keyFile, error);
  if (!impl->tls) return nullptr;
  // Opened only when no socket was handed over; a failure of Load or Open leaves its message in
  // *error.
  if (!impl->listener)
    impl->listener = internal::Listener::Open(settings.host, settings.port, error);
  if (!impl->listener) return nullptr;

  // Done before any of the server's threads exist.
  internal::WarmUpHttplib();
  Impl* raw = impl.get();
  // The pool and the loop reach each other only through raw, so neither owns the other. The pool
  // calls GiveBack only for a connection the loop dispatched to it, so loop is set by then.
  raw->pool = std::make_unique<internal::ConnectionPool>(
      raw->settings, raw->handler, raw->logger, raw->state,
      [raw](internal::ConnectionPtr connection) { raw->loop->GiveBack(std::move(connection)); });
  raw->loop = std::make_unique<internal::ConnectionLoop>(
      *raw->listener, *raw->tls, raw->state, raw->settings.maxConnections,
      [raw](internal::ConnectionPtr connection) { raw->pool->Take(std::move(connection)); });
  // On failure, the pool is finished before impl is destroyed.
  if (!raw->loop->Start(error)) {
    raw->pool->Finish();
    return nullptr;
  }
  return std::unique_ptr<HttpsServer>(new HttpsServer(std::move(impl)));
}

int HttpsServer::port() const { return impl_->listener->port(); }

void HttpsServer::Stop() {
  Impl& impl = *impl_;
  {
    std::lock_guard lock(impl.mutex);
    // A second call returns here at once.
    if (impl.stopped) return;
    impl.stopped = true;
  }
  // The deadline and stopping are set before BeginDrain, so the loop's StartDrain reads this
  // deadline. It is stored as a tick count because the field is an atomic Clock::rep.
  const auto deadline = internal::Clock::now() + kDrainTimeout;
  impl.state.drainDeadline = deadline.time_since_epoch().count();
  impl.state.stopping = true;
  impl.loop->BeginDrain();
  // The loop is joined before the pool finishes, because it may still dispatch to the pool until
  // it ends. A connection given back after that is closed by GiveBack.
  impl.loop->Join();
  impl.pool->Finish();
}

}  // namespace sorvanel::https
