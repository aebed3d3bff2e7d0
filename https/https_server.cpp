// The server as a whole: the parts of https/internal/ put together. The listener's
// thread accepts and offers each connection to the pool, whose threads run TLS, read
// each request through the bounded stream and the httplib adapter, and answer it with
// the handler's reply.
#include "https/https_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "https/internal/connection_pool.h"
#include "https/internal/listener.h"
#include "https/internal/tls_context.h"

namespace sorvanel::https {

struct HttpsServer::Impl {
  HttpsServerSettings settings;
  HttpsHandler handler;
  ExchangeLogger logger;
  std::unique_ptr<internal::TlsContext> tls;
  std::unique_ptr<internal::Listener> listener;
  // Written once at Stop; stays readable, so that every wait on it ends at once.
  int stopPipe[2] = {-1, -1};
  std::unique_ptr<internal::ConnectionPool> pool;
  std::thread acceptor;
  std::mutex mutex;
  bool stopped = false;

  ~Impl() {
    for (int fd : stopPipe) {
      if (fd >= 0) ::close(fd);
    }
  }
};

HttpsServer::HttpsServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpsServer::~HttpsServer() { Stop(); }

std::unique_ptr<HttpsServer> HttpsServer::Start(const HttpsServerSettings& settings,
                                                HttpsHandler handler, ExchangeLogger logger,
                                                std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  impl->settings.connectionThreads = std::max(settings.connectionThreads, 1);
  impl->handler = std::move(handler);
  impl->logger = std::move(logger);
  // A socket handed over is owned from here on, closed with impl whatever happens next.
  if (settings.listenFd >= 0) impl->listener = internal::Listener::Adopt(settings.listenFd);
  impl->tls = internal::TlsContext::Load(settings.certFile, settings.keyFile, error);
  if (!impl->tls) return nullptr;
  if (!impl->listener)
    impl->listener = internal::Listener::Open(settings.host, settings.port, error);
  if (!impl->listener) return nullptr;
  if (::pipe2(impl->stopPipe, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }

  Impl* raw = impl.get();
  raw->pool = std::make_unique<internal::ConnectionPool>(raw->settings, *raw->tls, raw->handler,
                                                         raw->logger, raw->stopPipe[0]);
  raw->acceptor = std::thread([raw] {
    raw->listener->AcceptUntil(raw->stopPipe[0], [raw](int fd) { raw->pool->Offer(fd); });
  });
  return std::unique_ptr<HttpsServer>(new HttpsServer(std::move(impl)));
}

int HttpsServer::port() const { return impl_->listener->port(); }

void HttpsServer::Stop() {
  Impl& impl = *impl_;
  {
    std::lock_guard lock(impl.mutex);
    if (impl.stopped) return;
    impl.stopped = true;
  }
  impl.pool->BeginStop();
  // Wakes the acceptor and every idle wait at once: the pipe stays readable.
  const char wake = 1;
  while (::write(impl.stopPipe[1], &wake, 1) < 0 && errno == EINTR) {
  }
  if (impl.acceptor.joinable()) impl.acceptor.join();
  impl.listener->Close();
  impl.pool->Stop();
}

}  // namespace sorvanel::https
