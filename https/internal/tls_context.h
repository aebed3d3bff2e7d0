// INTERNAL to https/
// The TLS side of the server: one OpenSSL context with the certificate and key (TLS 1.2
// or later), the sessions made from it, and the server side of a handshake.
//
// Thread safety: a loaded TlsContext is only read; NewSession may be called from any
// thread. A session (SSL) belongs to one thread at a time.
#ifndef SORVANEL_HTTPS_INTERNAL_TLS_CONTEXT_H_
#define SORVANEL_HTTPS_INTERNAL_TLS_CONTEXT_H_

#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace sorvanel::https::internal {

struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslPtr = std::unique_ptr<SSL, SslDeleter>;

class TlsContext {
 public:
  // Loads the PEM certificate chain and private key and checks that they match.
  // Neutral result: nullptr, with a one-line message naming the file in *error.
  [[nodiscard]] static std::unique_ptr<TlsContext> Load(const std::string& certFile,
                                                        const std::string& keyFile,
                                                        std::string* error);

  // A server session over the socket `fd`. Neutral result: nullptr (out of memory).
  SslPtr NewSession(int fd) const;

 private:
  struct ContextDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  };
  std::unique_ptr<SSL_CTX, ContextDeleter> context_;
};

enum class HandshakeStep { kDone, kWantRead, kWantWrite, kFailed };

// Takes the server side of the handshake on `ssl`, over a non-blocking socket, as far
// as the bytes at hand allow: kWantRead or kWantWrite when the socket must become ready
// first, then call again. OpenSSL's error queue is left empty.
HandshakeStep ContinueHandshake(SSL* ssl);

// OpenSSL's reason for the latest failure on this thread, and the queue emptied.
std::string OpenSslReason();

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_TLS_CONTEXT_H_
