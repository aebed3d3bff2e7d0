// INTERNAL to https/
// The cpp-httplib adapter, the one file that includes httplib.h: it parses one request
// from a bounded TLS stream with httplib, hands it to the server's handler as an
// HttpsRequest and writes the handler's HttpsReply back.
//
// Why not httplib's own SSLServer::listen: in the 0.11.4 that Debian ships, a request
// line or header line grows in memory until its end arrives (a line without an end is
// read for ever), a request is bounded in time only per read (a client that sends a
// byte every few seconds keeps its thread), every connection holds a thread while it
// waits for a request, a form-encoded body over 8 KB is refused outright unless a
// content reader takes it, and accepted connections wait in a queue without a bound. So
// the server accepts, runs TLS, receives heads in its event loop and keeps the time and
// size limits itself (connection_loop.h, tls_stream.h), and hands httplib each request
// whose head has arrived through Server::process_request, whose routing only
// dispatches to the one handler.
//
// Bodies count against the server's maxBodyBytesInFlight while they are read and until
// the handler returns.
//
// Thread safety: one adapter per connection thread; what one exchange tells the logger
// lives in the adapter, not in the thread.
#ifndef SORVANEL_HTTPS_INTERNAL_HTTPLIB_ADAPTER_H_
#define SORVANEL_HTTPS_INTERNAL_HTTPLIB_ADAPTER_H_

#include <cstddef>
#include <memory>

#include "https/https_server.h"
#include "https/internal/connection.h"
#include "https/internal/tls_stream.h"

namespace sorvanel::https::internal {

struct ExchangeOutcome {
  bool keepOpen = false;  // the connection may carry another request
  bool linger = false;    // a body was left unread: drop what the client still sends
};

// Runs httplib once over requests in memory (a GET and a POST with a body), so that the
// static tables it makes on first use (the request methods it knows, among others) are
// made on the calling thread. Call before starting the threads that serve requests:
// their creation then orders those tables before every use, which a thread checker,
// blind inside the uninstrumented library, could not otherwise see. Idempotent.
void WarmUpHttplib();

class HttplibAdapter {
 public:
  // Once the state says it is stopping, every reply says "Connection: close".
  // REQUIRES: the arguments outlive the adapter.
  HttplibAdapter(const HttpsServerSettings& settings, const HttpsHandler& handler,
                 const ExchangeLogger& logger, ServerState& state);
  ~HttplibAdapter();
  HttplibAdapter(const HttplibAdapter&) = delete;
  HttplibAdapter& operator=(const HttplibAdapter&) = delete;

  // Reads one request from `stream`, whose head has arrived, answers it through the
  // handler and logs it. With `last`, the reply says "Connection: close". Neutral result: an
  // outcome that closes the connection (a request that cannot be read, a client gone, httplib out
  // of memory).
  ExchangeOutcome ServeOne(TlsStream& stream, bool last);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_HTTPLIB_ADAPTER_H_
