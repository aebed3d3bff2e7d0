// The one file that touches cpp-httplib and the sockets.
//
// Why not httplib's own SSLServer::listen: in the 0.11.4 that Debian ships, a request
// line or header line grows in memory until its end arrives (a line without an end is
// read for ever), a request is bounded in time only per read (a client that sends a
// byte every few seconds keeps its thread), a form-encoded body over 8 KB is refused
// outright unless a content reader takes it, and accepted connections wait in a queue
// without a bound. So we accept, run TLS and keep the time and size limits ourselves,
// and hand httplib a Stream of ours (TlsStream) to parse each request from and write
// each reply to, through Server::process_request. Its routing then only dispatches to
// the one handler of the service.
#include "https/https_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvanel::https {
namespace {

using Clock = std::chrono::steady_clock;

// After a reply to a request whose body was left unread, the rest of what the client
// sends is read and dropped for at most this long before the connection is closed, so
// that the client reads the reply instead of a reset.
constexpr std::chrono::seconds kLingerTime{2};
constexpr std::size_t kLingerBytes = 64 * 1024 * 1024;
// How often an idle connection looks whether others wait for its thread, and how long
// a new connection may sit silent before it gives its thread up to one that waits (a
// kept-alive connection gives it up at once: its client has been served).
constexpr std::chrono::milliseconds kIdleSlice{50};
constexpr std::chrono::seconds kFirstRequestGrace{1};

struct SslCtxDeleter {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

std::string OpenSslReason() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Waits until `fd` is ready for `events`, the stop pipe has been written (when
// `stopFd` >= 0), or `deadline` passes. Returns true only when `fd` is ready.
bool WaitFor(int fd, short events, Clock::time_point deadline, int stopFd = -1) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    const int ready =
        ::poll(fds, stopFd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (stopFd >= 0 && fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

std::string AddressText(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text,
                sizeof text);
  } else if (address.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
                sizeof text);
  }
  return text;
}

int AddressPort(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return 0;
}

// A TLS connection as httplib reads and writes it. Every read waits at most
// kStallTimeout and never past the request's arrival deadline; the request's head
// (everything up to its empty line) may not exceed kMaxRequestHeadBytes.
class TlsStream final : public httplib::Stream {
 public:
  TlsStream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}

  // Starts the limits of a new request.
  void BeginRequest() {
    inHead_ = true;
    headBytes_ = 0;
    headEndMatched_ = 0;
    arrivalDeadline_ = Clock::now() + kRequestArrivalTimeout;
  }

  bool is_readable() const override {
    return SSL_has_pending(ssl_) == 1 || WaitFor(fd_, POLLIN, Clock::now() + kStallTimeout);
  }
  bool is_writable() const override { return WaitFor(fd_, POLLOUT, Clock::now() + kStallTimeout); }

  ssize_t read(char* ptr, size_t size) override {
    if (size == 0) return 0;
    if (inHead_) {
      if (headBytes_ >= kMaxRequestHeadBytes) return -1;
      size = std::min(size, kMaxRequestHeadBytes - headBytes_);
    }
    const int want = static_cast<int>(std::min<size_t>(size, 1 << 20));
    for (;;) {
      const int n = SSL_read(ssl_, ptr, want);
      if (n > 0) {
        if (inHead_) NoteHead(ptr, static_cast<std::size_t>(n));
        return n;
      }
      const int failure = SSL_get_error(ssl_, n);
      if (failure == SSL_ERROR_ZERO_RETURN) return 0;
      const auto deadline = std::min(Clock::now() + kStallTimeout, arrivalDeadline_);
      if (failure == SSL_ERROR_WANT_READ && WaitFor(fd_, POLLIN, deadline)) continue;
      if (failure == SSL_ERROR_WANT_WRITE && WaitFor(fd_, POLLOUT, deadline)) continue;
      ERR_clear_error();
      return -1;
    }
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (size == 0) return 0;
    const int chunk = static_cast<int>(std::min<size_t>(size, 1 << 20));
    for (;;) {
      const int n = SSL_write(ssl_, ptr, chunk);
      if (n > 0) return n;
      const int failure = SSL_get_error(ssl_, n);
      const auto deadline = Clock::now() + kStallTimeout;
      if (failure == SSL_ERROR_WANT_WRITE && WaitFor(fd_, POLLOUT, deadline)) continue;
      if (failure == SSL_ERROR_WANT_READ && WaitFor(fd_, POLLIN, deadline)) continue;
      ERR_clear_error();
      return -1;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    ip = AddressText(address);
    port = AddressPort(address);
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    ip = AddressText(address);
    port = AddressPort(address);
  }

  socket_t socket() const override { return fd_; }

 private:
  // httplib reads the head a byte at a time; the head ends at the first CR LF CR LF.
  void NoteHead(const char* data, std::size_t size) {
    static constexpr char kHeadEnd[] = "\r\n\r\n";
    for (std::size_t i = 0; i < size && inHead_; ++i) {
      if (data[i] == kHeadEnd[headEndMatched_]) {
        if (++headEndMatched_ == 4) inHead_ = false;
      } else {
        headEndMatched_ = data[i] == '\r' ? 1 : 0;
      }
    }
    headBytes_ += size;
  }

  int fd_;
  SSL* ssl_;
  bool inHead_ = true;
  std::size_t headBytes_ = 0;
  int headEndMatched_ = 0;
  Clock::time_point arrivalDeadline_ = Clock::now() + kRequestArrivalTimeout;
};

// What the handlers of one exchange tell the connection loop and the logger. One per
// request, on the thread that serves its connection.
struct ExchangeState {
  std::chrono::system_clock::time_point arrived = std::chrono::system_clock::now();
  Clock::time_point started = Clock::now();
  bool ours = false;        // the reply in the response is the service's
  bool closeAfter = false;  // the body was left unread: close (and linger) afterwards
  std::string result;
  std::size_t pictureBytes = 0;
};
thread_local ExchangeState* tExchange = nullptr;

// process_request is protected in httplib::Server; the connection loop is ours.
class Router : public httplib::Server {
 public:
  using httplib::Server::process_request;
};

std::string QueryOf(const httplib::Request& request) {
  const std::size_t mark = request.target.find('?');
  return mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
}

bool DeclaresBody(const httplib::Request& request) {
  return request.has_header("Transfer-Encoding") ||
         (request.has_header("Content-Length") &&
          request.get_header_value("Content-Length") != "0");
}

}  // namespace

struct HttpsServer::Impl {
  HttpsServerSettings settings;
  HttpsHandler handler;
  ExchangeLogger logger;
  std::unique_ptr<SSL_CTX, SslCtxDeleter> context;
  Router router;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  int port = 0;

  std::mutex mutex;
  std::condition_variable connectionWaiting;
  std::deque<int> pending;
  std::atomic<std::size_t> pendingCount{0};
  std::atomic<bool> stopping{false};
  bool stopped = false;
  std::thread acceptor;
  std::vector<std::thread> servers;

  ~Impl() {
    if (listenFd >= 0) ::close(listenFd);
    for (int fd : stopPipe) {
      if (fd >= 0) ::close(fd);
    }
  }

  bool Listen(std::string* error);
  void SetUpRouter();
  void Respond(const HttpsRequest& request, httplib::Response& response);
  HttpsRequest RequestFrom(const httplib::Request& request, RequestProblem problem) const;
  void AcceptLoop();
  void ServeLoop();
  void Serve(int fd);
  bool WaitForRequest(int fd, SSL* ssl, Clock::time_point deadline, Clock::time_point yieldAfter);
};

bool HttpsServer::Impl::Listen(std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(settings.port);
  const int status = ::getaddrinfo(settings.host.c_str(), service.c_str(), &hints, &found);
  if (status != 0 || found == nullptr) {
    *error = "cannot resolve the address " + settings.host + ": " + ::gai_strerror(status);
    return false;
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  std::string reason = "no address";
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    const int fd =
        ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, address->ai_addr, address->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
      listenFd = fd;
      break;
    }
    reason = std::strerror(errno);
    ::close(fd);
  }
  if (listenFd < 0) {
    *error = "cannot listen on " + settings.host + ":" + service + ": " + reason;
    return false;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
  port = AddressPort(bound);
  if (::pipe2(stopPipe, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  return true;
}

HttpsRequest HttpsServer::Impl::RequestFrom(const httplib::Request& request,
                                            RequestProblem problem) const {
  HttpsRequest out;
  out.method = request.method;
  out.path = request.path;
  out.query = QueryOf(request);
  out.clientAddress = request.remote_addr;
  out.problem = problem;
  return out;
}

void HttpsServer::Impl::Respond(const HttpsRequest& request, httplib::Response& response) {
  HttpsReply reply;
  try {
    reply = handler(request);
  } catch (...) {
    reply.status = 500;
    reply.body = "{}";
    reply.result = "exception";
    if (tExchange != nullptr) tExchange->closeAfter = true;
  }
  response.status = reply.status;
  response.set_content(reply.body, reply.contentType);
  if (tExchange != nullptr) {
    tExchange->ours = true;
    tExchange->result = reply.result;
    tExchange->pictureBytes = reply.pictureBytes;
    if (tExchange->closeAfter) response.set_header("Connection", "close");
  }
}

void HttpsServer::Impl::SetUpRouter() {
  router.set_payload_max_length(settings.maxBodyBytes);
  router.set_keep_alive_max_count(kKeepAliveMaxRequests);
  router.set_keep_alive_timeout(kKeepAliveTimeout.count());

  // A body that says at once it is too large is refused before it is sent (to a client
  // that waits for "100 Continue") or before it is read.
  const auto tooLargeByLength = [this](const httplib::Request& request) {
    return request.has_header("Content-Length") &&
           request.get_header_value<std::uint64_t>("Content-Length") > settings.maxBodyBytes;
  };
  router.set_expect_100_continue_handler(
      [this, tooLargeByLength](const httplib::Request& request, httplib::Response& response) {
        if (!tooLargeByLength(request)) return 100;
        if (tExchange != nullptr) tExchange->closeAfter = true;
        Respond(RequestFrom(request, RequestProblem::kBodyTooLarge), response);
        return response.status;
      });

  // Every request but a POST whose body is to be read is answered here, before httplib
  // would read a body: a POST without a length would be read until the client closes.
  router.set_pre_routing_handler(
      [this, tooLargeByLength](const httplib::Request& request, httplib::Response& response) {
        RequestProblem problem = RequestProblem::kNone;
        if (tooLargeByLength(request)) {
          problem = RequestProblem::kBodyTooLarge;
        } else if (request.method == "POST" && request.is_multipart_form_data()) {
          problem = RequestProblem::kMalformed;  // not a form our clients send
        } else if (request.method == "POST" && DeclaresBody(request)) {
          return httplib::Server::HandlerResponse::Unhandled;  // the content reader takes it
        }
        if (tExchange != nullptr && DeclaresBody(request)) tExchange->closeAfter = true;
        Respond(RequestFrom(request, problem), response);
        return httplib::Server::HandlerResponse::Handled;
      });

  router.Post(".*", [this](const httplib::Request& request, httplib::Response& response,
                           const httplib::ContentReader& read) {
    HttpsRequest incoming = RequestFrom(request, RequestProblem::kNone);
    bool tooLarge = false;
    if (request.has_header("Content-Length")) {
      incoming.body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
          request.get_header_value<std::uint64_t>("Content-Length"), settings.maxBodyBytes)));
    }
    const bool complete = read([&](const char* data, std::size_t size) {
      if (incoming.body.size() + size > settings.maxBodyBytes) {
        tooLarge = true;
        return false;
      }
      incoming.body.append(data, size);
      return true;
    });
    if (!complete) {
      incoming.problem = tooLarge || response.status == 413 ? RequestProblem::kBodyTooLarge
                                                            : RequestProblem::kMalformed;
      incoming.body.clear();
      incoming.body.shrink_to_fit();
      if (tExchange != nullptr) tExchange->closeAfter = true;
    }
    Respond(incoming, response);
  });

  // What httplib refuses by itself (a broken request line or header, an unknown
  // method, a body it cannot decode) is worded by the handler too, and ends the
  // connection, whose stream may be anywhere.
  router.set_error_handler(httplib::Server::HandlerWithResponse(
      [this](const httplib::Request& request, httplib::Response& response) {
        if (tExchange != nullptr && tExchange->ours)
          return httplib::Server::HandlerResponse::Unhandled;
        if (tExchange != nullptr) tExchange->closeAfter = true;
        const int status = response.status;
        Respond(RequestFrom(request, status == 413 ? RequestProblem::kBodyTooLarge
                                                   : RequestProblem::kMalformed),
                response);
        response.status = status;
        return httplib::Server::HandlerResponse::Handled;
      }));

  router.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    if (!logger) return;
    ExchangeRecord record;
    record.clientAddress = request.remote_addr;
    record.method = request.method;
    record.path = request.path;
    record.status = response.status;
    if (tExchange != nullptr) {
      record.arrived = tExchange->arrived;
      record.result = tExchange->result;
      record.pictureBytes = tExchange->pictureBytes;
      record.duration =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - tExchange->started);
    }
    logger(record);
  });
}

void HttpsServer::Impl::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0 || stopping) return;
    if (fds[0].revents == 0) continue;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // Out of descriptors or a connection reset before it was accepted: try again
      // shortly rather than spin.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      continue;
    }
    {
      std::lock_guard lock(mutex);
      if (pending.size() >= settings.pendingConnections) {
        ::close(fd);  // every thread busy and the waiting line full: refused at once
        continue;
      }
      pending.push_back(fd);
      pendingCount = pending.size();
    }
    connectionWaiting.notify_one();
  }
}

void HttpsServer::Impl::ServeLoop() {
  for (;;) {
    int fd = -1;
    {
      std::unique_lock lock(mutex);
      connectionWaiting.wait(lock, [this] { return stopping || !pending.empty(); });
      if (stopping) return;
      fd = pending.front();
      pending.pop_front();
      pendingCount = pending.size();
    }
    Serve(fd);
  }
}

bool HttpsServer::Impl::WaitForRequest(int fd, SSL* ssl, Clock::time_point deadline,
                                       Clock::time_point yieldAfter) {
  for (;;) {
    if (SSL_has_pending(ssl) == 1) return true;
    if (stopping) return false;
    const auto now = Clock::now();
    // An idle connection gives its thread up to one that waits for it.
    if (pendingCount > 0 && now >= yieldAfter) return false;
    if (now >= deadline) return false;
    if (WaitFor(fd, POLLIN, std::min(deadline, now + kIdleSlice), stopPipe[0])) return true;
  }
}

void HttpsServer::Impl::Serve(int fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  std::unique_ptr<SSL, SslDeleter> ssl(SSL_new(context.get()));
  bool linger = false;
  if (ssl && SSL_set_fd(ssl.get(), fd) == 1) {
    // The handshake, bounded in time; a slow one gives its thread up to a connection
    // that waits, as a silent one does below.
    const auto handshakeStart = Clock::now();
    const auto handshakeDeadline = handshakeStart + kHandshakeTimeout;
    const auto progress = [&](short events) {
      for (;;) {
        const auto now = Clock::now();
        if (now >= handshakeDeadline || stopping) return false;
        if (pendingCount > 0 && now >= handshakeStart + kFirstRequestGrace) return false;
        if (WaitFor(fd, events, std::min(handshakeDeadline, now + kIdleSlice), stopPipe[0]))
          return true;
      }
    };
    bool secured = false;
    for (;;) {
      const int result = SSL_accept(ssl.get());
      if (result == 1) {
        secured = true;
        break;
      }
      const int failure = SSL_get_error(ssl.get(), result);
      if (failure == SSL_ERROR_WANT_READ && progress(POLLIN)) continue;
      if (failure == SSL_ERROR_WANT_WRITE && progress(POLLOUT)) continue;
      break;
    }
    ERR_clear_error();
    if (secured) {
      TlsStream stream(fd, ssl.get());
      for (std::size_t count = 0; count < kKeepAliveMaxRequests; ++count) {
        // The first request may take as long as a stall; later ones as the idle time
        // of a kept-alive connection.
        const auto now = Clock::now();
        const auto wait = now + (count == 0 ? kStallTimeout : kKeepAliveTimeout);
        const auto yieldAfter = count == 0 ? now + kFirstRequestGrace : now;
        if (!WaitForRequest(fd, ssl.get(), wait, yieldAfter)) break;
        ExchangeState state;
        tExchange = &state;
        stream.BeginRequest();
        const bool last = count + 1 == kKeepAliveMaxRequests || stopping;
        bool clientClosed = false;
        bool ok = false;
        try {
          ok = router.process_request(stream, last, clientClosed, nullptr);
        } catch (...) {
          ok = false;  // httplib itself failed (out of memory): drop the connection
        }
        tExchange = nullptr;
        linger = state.closeAfter;
        if (!ok || last || clientClosed || state.closeAfter || stopping) break;
      }
      SSL_shutdown(ssl.get());  // one try: a close_notify if the socket takes it
      ERR_clear_error();
    }
  }
  if (linger) {
    // Drop what the client still sends, so that it reads our reply rather than a reset.
    ::shutdown(fd, SHUT_WR);
    const auto deadline = Clock::now() + kLingerTime;
    std::size_t drained = 0;
    char buffer[16384];
    while (drained < kLingerBytes && WaitFor(fd, POLLIN, deadline)) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) break;
      if (n > 0) drained += static_cast<std::size_t>(n);
    }
  }
  ssl.reset();
  ::close(fd);
}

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

  impl->context.reset(SSL_CTX_new(TLS_server_method()));
  SSL_CTX* context = impl->context.get();
  if (context == nullptr) {
    *error = "cannot set up TLS: " + OpenSslReason();
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_options(
      context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                                SSL_MODE_RELEASE_BUFFERS);
  if (SSL_CTX_use_certificate_chain_file(context, settings.certFile.c_str()) != 1) {
    *error = "cannot load the certificate " + settings.certFile + ": " + OpenSslReason();
    return nullptr;
  }
  if (SSL_CTX_use_PrivateKey_file(context, settings.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    *error = "cannot load the private key " + settings.keyFile + ": " + OpenSslReason();
    return nullptr;
  }
  if (SSL_CTX_check_private_key(context) != 1) {
    *error = "the private key " + settings.keyFile + " does not match the certificate " +
             settings.certFile;
    ERR_clear_error();
    return nullptr;
  }
  if (!impl->Listen(error)) return nullptr;
  impl->SetUpRouter();

  Impl* raw = impl.get();
  impl->acceptor = std::thread([raw] { raw->AcceptLoop(); });
  for (int i = 0; i < impl->settings.connectionThreads; ++i) {
    impl->servers.emplace_back([raw] { raw->ServeLoop(); });
  }
  return std::unique_ptr<HttpsServer>(new HttpsServer(std::move(impl)));
}

int HttpsServer::port() const { return impl_->port; }

void HttpsServer::Stop() {
  Impl& impl = *impl_;
  {
    std::lock_guard lock(impl.mutex);
    if (impl.stopped) return;
    impl.stopped = true;
    impl.stopping = true;
  }
  // Wakes the acceptor and every idle wait at once: the pipe stays readable.
  const char wake = 1;
  while (::write(impl.stopPipe[1], &wake, 1) < 0 && errno == EINTR) {
  }
  impl.connectionWaiting.notify_all();
  if (impl.acceptor.joinable()) impl.acceptor.join();
  ::close(impl.listenFd);
  impl.listenFd = -1;
  for (std::thread& thread : impl.servers) thread.join();
  impl.servers.clear();
  std::lock_guard lock(impl.mutex);
  for (int fd : impl.pending) ::close(fd);
  impl.pending.clear();
}

}  // namespace sorvanel::https
