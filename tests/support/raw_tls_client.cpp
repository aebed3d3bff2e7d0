/*
 * A test client that opens a TCP connection to a loopback port and, if asked, makes a TLS
 * handshake. The server's certificate is checked against the given CA file and the host name
 * 127.0.0.1. Tests can then send and read raw bytes of their own choosing. Impl owns the context,
 * the connection and the socket. Send and the reads work through the TLS connection, while
 * ClosedWithin reads the socket directly. When the connection or the handshake fails, connected_
 * stays false, Send returns false and the reads return empty.
 */
#include "tests/support/raw_tls_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace sorvanel::test {

struct RawTlsClient::Impl {
  struct ContextDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  };
  struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
  };
  std::unique_ptr<SSL_CTX, ContextDeleter> context;
  std::unique_ptr<SSL, SslDeleter> ssl;
  int fd = -1;
  ~Impl() {
    // The SSL object is freed before its socket is closed; the context goes after both, in reverse
    // order of declaration.
    ssl.reset();
    if (fd >= 0) ::close(fd);
  }
};

RawTlsClient::RawTlsClient(int port, const std::string& caFile, bool handshake)
    : impl_(std::make_unique<Impl>()) {
  // A server that closes while the test still sends must fail the send, not end the
  // test's process.
  static std::once_flag ignorePipe;
  // Done once per process, whichever instance comes first.
  std::call_once(ignorePipe, [] { ::signal(SIGPIPE, SIG_IGN); });
  impl_->context.reset(SSL_CTX_new(TLS_client_method()));
  SSL_CTX_load_verify_locations(impl_->context.get(), caFile.c_str(), nullptr);
  // With peer verification on, the handshake fails unless the server's certificate chains to
  // caFile.
  SSL_CTX_set_verify(impl_->context.get(), SSL_VERIFY_PEER, nullptr);
  impl_->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // SO_RCVTIMEO bounds each blocking read, so a silent server ends a read after 20 seconds.
  timeval timeout{20, 0};  // no test waits longer for a server
  ::setsockopt(impl_->fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(impl_->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
  // Without a handshake, ssl stays null, so Send fails and the reads return empty; only
  // ClosedWithin watches the socket.
  if (!handshake) {
    connected_ = true;
    return;
  }
  impl_->ssl.reset(SSL_new(impl_->context.get()));
  SSL_set_fd(impl_->ssl.get(), impl_->fd);
  SSL_set1_host(impl_->ssl.get(), "127.0.0.1");
  connected_ = SSL_connect(impl_->ssl.get()) == 1;
  // Clears OpenSSL's per-thread error queue so a failed handshake leaves nothing for later calls
  // on this thread.
  ERR_clear_error();
}

RawTlsClient::~RawTlsClient() = default;

bool RawTlsClient::Send(const std::string& bytes) {
  if (!impl_->ssl) return false;
  std::size_t sent = 0;
  // SSL_write may take only part of the bytes, so it loops until all are written.
  while (sent < bytes.size()) {
    const int n =
        SSL_write(impl_->ssl.get(), bytes.data() + sent, static_cast<int>(bytes.size() - sent));
    if (n <= 0) {
      ERR_clear_error();
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string RawTlsClient::ReadToEnd() {
  std::string reply;
  char buffer[4096];
  while (impl_->ssl) {
    const int n = SSL_read(impl_->ssl.get(), buffer, sizeof buffer);
    // Stops at the peer's close, an error, or the receive timeout.
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  ERR_clear_error();
  return reply;
}

std::string RawTlsClient::ReadReply() {
  std::string reply;
  char buffer[4096];
  while (impl_->ssl) {
    const std::size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      // With the head ending at 100 and a Content-Length of 5, the read returns once it holds 109
      // bytes. Without Content-Length, it reads until close or timeout.
      const std::size_t length = reply.find("Content-Length: ");
      if (length != std::string::npos &&
          reply.size() >= headEnd + 4 + std::stoul(reply.substr(length + 16))) {
        return reply;
      }
    }
    const int n = SSL_read(impl_->ssl.get(), buffer, sizeof buffer);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  ERR_clear_error();
  return reply;
}

bool RawTlsClient::ClosedWithin(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd fd{impl_->fd, POLLIN, 0};
    // On a poll timeout or an interrupt, the loop recomputes the time left.
    if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = ::recv(impl_->fd, buffer, sizeof buffer, 0);
    // Data is discarded; only an end or a reset counts as closed.
    if (n <= 0) return true;  // the end, or a reset
  }
}

int ReplyStatus(const std::string& reply) {
  if (reply.rfind("HTTP/1.", 0) != 0 || reply.size() < 12) return 0;
  // The status begins at offset 9, after "HTTP/1.x "; anything that is not an HTTP reply gives 0.
  return std::atoi(reply.c_str() + 9);
}

}  // namespace sorvanel::test
