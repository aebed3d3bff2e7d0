// A TLS client that sends exactly the bytes a test gives, for servers on loopback that
// must cope with clients that misbehave at the HTTP level: a head without an end, a body
// that stalls, a request sent a byte at a time. It trusts one CA file and checks the
// host name 127.0.0.1.
//
// Not copyable; use each object from one thread. Every read gives up after 20 s, and
// the handshake after the same. The first client made ignores SIGPIPE in the process,
// so that a send to a server that has closed fails instead of ending the test.
#ifndef SORVANEL_TESTS_SUPPORT_RAW_TLS_CLIENT_H_
#define SORVANEL_TESTS_SUPPORT_RAW_TLS_CLIENT_H_

#include <memory>
#include <string>

namespace sorvanel::test {

class RawTlsClient {
 public:
  // Connects to 127.0.0.1:`port`; with `handshake`, runs the TLS handshake too (without,
  // the connection stays a bare TCP one that says nothing).
  RawTlsClient(int port, const std::string& caFile, bool handshake = true);
  ~RawTlsClient();
  RawTlsClient(const RawTlsClient&) = delete;
  RawTlsClient& operator=(const RawTlsClient&) = delete;

  // Whether the connection (and the handshake, when asked for) succeeded.
  bool connected() const { return connected_; }

  // Sends all of `bytes`; false when the peer closed or failed first.
  bool Send(const std::string& bytes);
  // Everything until the peer closes the connection (or a read gives up).
  std::string ReadToEnd();
  // One whole reply with a Content-Length, leaving the connection open; what arrived
  // when the peer closed first.
  std::string ReadReply();
  // Whether the peer has closed the connection (a read returns its end) within `seconds`.
  bool ClosedWithin(double seconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool connected_ = false;
};

// The status of an HTTP reply ("HTTP/1.1 503 ..." gives 503); 0 when there is none.
int ReplyStatus(const std::string& reply);

}  // namespace sorvanel::test

#endif  // SORVANEL_TESTS_SUPPORT_RAW_TLS_CLIENT_H_
