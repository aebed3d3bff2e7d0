// The service's HTTPS front: TLS connections, each request read within the limits of
// connection_limits.h and handed whole to one handler, whose reply goes back on the
// same connection. cpp-httplib parses the requests and writes the replies; the
// sockets, TLS, the event loop, the time limits and the connection threads are ours, so
// that every read is bounded in time and in size (see internal/).
//
// The handler knows nothing of HTTP libraries: it gets an HttpsRequest and returns an
// HttpsReply. A request that cannot be read in full reaches it with a problem set, so
// that the handler words every refusal, even those of the transport.
//
// Threads: Start spawns one event-loop thread (accepting, TLS handshakes, request heads,
// idle connections) and `connectionThreads` that read bodies, run the handler and write
// replies; the handler and the logger run on the latter, several at once, and must be
// safe for that. Stop and the destructor must not be called from them.
// REQUIRES: SIGPIPE is ignored in the process (a client that goes away while its reply
// is written would otherwise end it).
#ifndef SORVANEL_HTTPS_HTTPS_SERVER_H_
#define SORVANEL_HTTPS_HTTPS_SERVER_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "https/connection_limits.h"
#include "https/exchange_record.h"

namespace sorvanel::https {

enum class RequestProblem {
  kNone,
  kBodyTooLarge,        // the body is (or says it is) over maxBodyBytes; it was not kept
  kMalformed,           // HTTP that cannot be read: a broken head or body, an unknown method
  kRequestLineTooLong,  // a request line over kMaxRequestLineBytes
  kHeadTooLarge,        // a head over kMaxRequestHeadBytes
  kHeadTimedOut,        // the head did not arrive within kHeadTimeout
  kBodyTimedOut,        // the body stalled or did not arrive within kBodyArrivalTimeout
  kOverloaded,          // the bodies under way already hold maxBodyBytesInFlight
};

// The HTTP status that fits a problem: 413, 400, 414, 431, 408, 408, 503; 200 for kNone.
int ProblemStatus(RequestProblem problem);

struct HttpsRequest {
  std::string method;         // "POST", "GET", ...; may be empty for a broken head
  std::string path;           // decoded, without the query
  std::string query;          // the raw text after "?", empty when none
  std::string body;           // empty unless problem is kNone
  std::string clientAddress;  // the peer's IP address, whatever the problem
  RequestProblem problem = RequestProblem::kNone;
};

struct HttpsReply {
  int status = 200;
  std::string contentType = "application/json; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // more, e.g. Retry-After
  // For the request log only.
  std::string result;
  std::size_t pictureBytes = 0;
};

// Takes the request by value, so that it can let go of the body before it is done.
using HttpsHandler = std::function<HttpsReply(HttpsRequest)>;
using ExchangeLogger = std::function<void(const ExchangeRecord&)>;

struct HttpsServerSettings {
  std::string host = "127.0.0.1";  // an IP address or a name that resolves to one
  int port = 8443;                 // 0: any free port (see HttpsServer::port)
  std::string certFile;            // PEM certificate chain
  std::string keyFile;             // PEM private key
  // A socket already bound and listening (one handed over by systemd), served in place
  // of binding host and port; the server owns it from Start on, and closes it.
  int listenFd = -1;
  // Requests served at once (body, handler, reply); each holds a thread meanwhile.
  // Two of them, when there are three or more, serve only requests without a body, so
  // that health checks are answered while slow uploads hold the others.
  int connectionThreads = 16;
  // Connections held at once, waiting ones included; when one more arrives, the one
  // that has waited longest for a request is closed (or, when every connection is being
  // served, the new one). Each takes a descriptor and a few kilobytes.
  std::size_t maxConnections = 1000;
  // The largest body read; a longer one reaches the handler as kBodyTooLarge. The
  // default suits small forms; a server of larger uploads sets its own.
  std::size_t maxBodyBytes = 1024 * 1024;
  // The bytes of request bodies held at once by the requests under way (received or
  // being received, until the handler returns); a body that would pass it reaches the
  // handler as kOverloaded. 0: no bound beyond connectionThreads * maxBodyBytes.
  std::size_t maxBodyBytesInFlight = 0;
};

class HttpsServer {
 public:
  // Loads the certificate and key, binds, listens and starts the threads.
  // Neutral result: nullptr, with a one-line message in *error (unreadable certificate
  // or key, a key that does not match, an address that cannot be resolved or bound).
  [[nodiscard]] static std::unique_ptr<HttpsServer> Start(const HttpsServerSettings& settings,
                                                          HttpsHandler handler,
                                                          ExchangeLogger logger,
                                                          std::string* error);

  // Stop().
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // The port listened on (the one picked when the settings said 0).
  int port() const;

  // Drains: stops accepting at once and closes the connections that have sent nothing
  // of a request; a request still arriving gets kDrainTimeout more (then it is cut off
  // and answered 408); every request that has arrived is handled and answered, with
  // "Connection: close". Returns when every thread has ended: within kDrainTimeout +
  // kLingerTime plus the time the handlers under way take. Idempotent.
  void Stop();

 private:
  struct Impl;
  explicit HttpsServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorvanel::https

#endif  // SORVANEL_HTTPS_HTTPS_SERVER_H_
