#include "https/internal/httplib_adapter.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "https/connection_limits.h"
#include "https/internal/socket_io.h"

namespace sorvanel::https::internal {
namespace {

using Handled = httplib::Server::HandlerResponse;

// The bounded TLS stream as httplib reads and writes it.
class StreamForHttplib final : public httplib::Stream {
 public:
  explicit StreamForHttplib(TlsStream& stream) : stream_(stream) {}

  bool is_readable() const override { return stream_.IsReadable(); }
  bool is_writable() const override { return stream_.IsWritable(); }
  ssize_t read(char* ptr, size_t size) override { return stream_.Read(ptr, size); }
  ssize_t write(const char* ptr, size_t size) override { return stream_.Write(ptr, size); }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    const SocketAddress address = PeerAddress(stream_.connection().fd);
    if (address.ip.empty()) return;
    ip = address.ip;
    port = address.port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    const SocketAddress address = LocalAddress(stream_.connection().fd);
    if (address.ip.empty()) return;
    ip = address.ip;
    port = address.port;
  }
  socket_t socket() const override { return stream_.connection().fd; }

 private:
  TlsStream& stream_;
};

// process_request is protected in httplib::Server; the connection loop is ours.
class Router : public httplib::Server {
 public:
  using httplib::Server::process_request;
};

// Requests read from memory, replies dropped: for WarmUpHttplib.
class MemoryStream final : public httplib::Stream {
 public:
  explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}
  bool is_readable() const override { return at_ < bytes_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t n = std::min(size, bytes_.size() - at_);
    bytes_.copy(ptr, n, at_);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char*, size_t size) override { return static_cast<ssize_t>(size); }
  void get_remote_ip_and_port(std::string&, int&) const override {}
  void get_local_ip_and_port(std::string&, int&) const override {}
  socket_t socket() const override { return -1; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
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

struct HttplibAdapter::Impl {
  // What the routes of one exchange tell ServeOne and the logger.
  struct Exchange {
    std::chrono::system_clock::time_point arrived = std::chrono::system_clock::now();
    Clock::time_point started = Clock::now();
    bool ours = false;        // the reply in the response is the handler's
    bool closeAfter = false;  // the body was left unread: close (and linger) afterwards
    std::string result;
    std::size_t pictureBytes = 0;
  };

  const std::size_t maxBodyBytes;
  const std::size_t maxBodyBytesInFlight;  // 0: no bound
  const HttpsHandler& handler;
  const ExchangeLogger& logger;
  ServerState& state;
  Router router;
  Exchange exchange;
  TlsStream* stream = nullptr;    // the exchange's
  std::size_t bodyBytesHeld = 0;  // the exchange's share of state.bodyBytes

  Impl(const HttpsServerSettings& settings, const HttpsHandler& handle, const ExchangeLogger& log,
       ServerState& serverState)
      : maxBodyBytes(settings.maxBodyBytes),
        maxBodyBytesInFlight(settings.maxBodyBytesInFlight),
        handler(handle),
        logger(log),
        state(serverState) {
    router.set_payload_max_length(maxBodyBytes);
    router.set_keep_alive_max_count(kKeepAliveMaxRequests);
    router.set_keep_alive_timeout(kKeepAliveTimeout.count());
    AddRefusalsBeforeTheBody();
    AddBodyReader();
    AddErrorAndLog();
  }

  bool TooLargeByLength(const httplib::Request& request) const {
    return request.has_header("Content-Length") &&
           request.get_header_value<std::uint64_t>("Content-Length") > maxBodyBytes;
  }

  // httplib leaves the address empty when it cannot read the request line.
  std::string ClientAddress(const httplib::Request& request) const {
    return request.remote_addr.empty() ? stream->connection().peer : request.remote_addr;
  }

  // Whether a body of the length the request states would fit beside those under way.
  bool BodyFitsInFlight(const httplib::Request& request) const {
    if (maxBodyBytesInFlight == 0 || !request.has_header("Content-Length")) return true;
    return request.get_header_value<std::uint64_t>("Content-Length") + state.bodyBytes <=
           maxBodyBytesInFlight;
  }

  HttpsRequest RequestFrom(const httplib::Request& request, RequestProblem problem) const {
    HttpsRequest out;
    out.method = request.method;
    out.path = request.path;
    out.query = QueryOf(request);
    out.clientAddress = ClientAddress(request);
    out.problem = problem;
    return out;
  }

  // Whether `more` bytes of body may be held now; when so, they are counted.
  bool HoldBody(std::size_t more) {
    const std::size_t before = state.bodyBytes.fetch_add(more);
    if (maxBodyBytesInFlight != 0 && before + more > maxBodyBytesInFlight) {
      state.bodyBytes -= more;
      return false;
    }
    bodyBytesHeld += more;
    return true;
  }

  void ReleaseBody() {
    state.bodyBytes -= bodyBytesHeld;
    bodyBytesHeld = 0;
  }

  // The problem of a read that failed part-way.
  RequestProblem FailedRead(bool tooLarge, bool overloaded, int status) const {
    if (overloaded) return RequestProblem::kOverloaded;
    if (tooLarge || status == 413) return RequestProblem::kBodyTooLarge;
    if (stream->timedOut()) return RequestProblem::kBodyTimedOut;
    return RequestProblem::kMalformed;
  }

  void Respond(HttpsRequest request, httplib::Response& response) {
    HttpsReply reply;
    try {
      reply = handler(std::move(request));
    } catch (...) {
      reply = HttpsReply{500, "application/json; charset=utf-8", "{}", {}, "exception", 0};
      exchange.closeAfter = true;
    }
    ReleaseBody();
    response.status = reply.status;
    response.set_content(reply.body, reply.contentType);
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    exchange.ours = true;
    exchange.result = reply.result;
    exchange.pictureBytes = reply.pictureBytes;
    if (exchange.closeAfter || state.stopping) response.set_header("Connection", "close");
  }

  void AddRefusalsBeforeTheBody();
  void AddBodyReader();
  void AddErrorAndLog();
};

void HttplibAdapter::Impl::AddRefusalsBeforeTheBody() {
  // A body that says at once it is too large is refused before it is sent (to a client
  // that waits for "100 Continue") or before it is read.
  router.set_expect_100_continue_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        if (!TooLargeByLength(request)) return 100;
        exchange.closeAfter = true;
        Respond(RequestFrom(request, RequestProblem::kBodyTooLarge), response);
        return response.status;
      });

  // Every request but a POST whose body is to be read is answered here, before httplib
  // would read a body: a POST without a length would be read until the client closes.
  router.set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        RequestProblem problem = RequestProblem::kNone;
        if (TooLargeByLength(request)) {
          problem = RequestProblem::kBodyTooLarge;
        } else if (request.method == "POST" && request.is_multipart_form_data()) {
          problem = RequestProblem::kMalformed;  // not a form our clients send
        } else if (request.method == "POST" && DeclaresBody(request)) {
          return Handled::Unhandled;  // the content reader takes it
        }
        if (DeclaresBody(request)) exchange.closeAfter = true;
        Respond(RequestFrom(request, problem), response);
        return Handled::Handled;
      });
}

void HttplibAdapter::Impl::AddBodyReader() {
  router.Post(".*", [this](const httplib::Request& request, httplib::Response& response,
                           const httplib::ContentReader& read) {
    HttpsRequest incoming = RequestFrom(request, RequestProblem::kNone);
    bool tooLarge = false, overloaded = false;
    if (request.has_header("Content-Length")) {
      incoming.body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
          request.get_header_value<std::uint64_t>("Content-Length"), maxBodyBytes)));
    }
    const bool complete = read([&](const char* data, std::size_t size) {
      tooLarge = incoming.body.size() + size > maxBodyBytes;
      overloaded = !tooLarge && !HoldBody(size);
      if (tooLarge || overloaded) return false;
      incoming.body.append(data, size);
      return true;
    });
    if (!complete) {
      incoming.problem = FailedRead(tooLarge, overloaded, response.status);
      incoming.body.clear();
      incoming.body.shrink_to_fit();
      ReleaseBody();
      exchange.closeAfter = true;
    }
    Respond(std::move(incoming), response);
  });
}

void HttplibAdapter::Impl::AddErrorAndLog() {
  // What httplib refuses by itself (a broken request line or header, an unknown
  // method, a body it cannot decode) is worded by the handler too, and ends the
  // connection, whose stream may be anywhere.
  router.set_error_handler(httplib::Server::HandlerWithResponse(
      [this](const httplib::Request& request, httplib::Response& response) {
        if (exchange.ours) return Handled::Unhandled;
        exchange.closeAfter = true;
        const int status = response.status;
        const RequestProblem problem = FailedRead(false, false, status);
        Respond(RequestFrom(request, problem), response);
        // httplib's own status for what it refused; the handler's for a time-out.
        if (problem != RequestProblem::kBodyTimedOut) response.status = status;
        return Handled::Handled;
      }));

  router.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    if (!logger) return;
    ExchangeRecord record;
    record.clientAddress = ClientAddress(request);
    record.method = request.method;
    record.path = request.path;
    record.status = response.status;
    record.arrived = exchange.arrived;
    record.result = exchange.result;
    record.pictureBytes = exchange.pictureBytes;
    record.duration =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - exchange.started);
    logger(record);
  });
}

void WarmUpHttplib() {
  static std::once_flag once;
  std::call_once(once, [] {
    Router router;
    router.Get(".*", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{}", "application/json");
    });
    router.Post(".*", [](const httplib::Request&, httplib::Response& response,
                         const httplib::ContentReader& read) {
      read([](const char*, std::size_t) { return true; });
      response.set_content("{}", "application/json");
    });
    for (const char* request : {"GET /a?b=c HTTP/1.1\r\nHost: a\r\n\r\n",
                                "POST /a HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\na=b"}) {
      MemoryStream stream(request);
      bool closed = false;
      try {
        router.process_request(stream, true, closed, nullptr);
      } catch (...) {
        // Only the tables matter here.
      }
    }
  });
}

HttplibAdapter::HttplibAdapter(const HttpsServerSettings& settings, const HttpsHandler& handler,
                               const ExchangeLogger& logger, ServerState& state)
    : impl_(std::make_unique<Impl>(settings, handler, logger, state)) {}

HttplibAdapter::~HttplibAdapter() = default;

ExchangeOutcome HttplibAdapter::ServeOne(TlsStream& stream, bool last) {
  impl_->exchange = Impl::Exchange{};
  impl_->stream = &stream;
  StreamForHttplib wrapped(stream);
  bool clientClosed = false;
  bool ok = false;
  try {
    ok = impl_->router.process_request(wrapped, last, clientClosed, nullptr);
  } catch (...) {
    ok = false;  // httplib itself failed (out of memory): drop the connection
  }
  impl_->ReleaseBody();
  const bool closeAfter = impl_->exchange.closeAfter;
  const bool keepOpen = ok && !last && !clientClosed && !closeAfter && !impl_->state.stopping;
  return ExchangeOutcome{keepOpen, closeAfter};
}

}  // namespace sorvanel::https::internal
