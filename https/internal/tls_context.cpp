/*
 * Builds the server's OpenSSL context from a certificate chain and key, creates per-connection
 * sessions from it, and steps the non-blocking server handshake. Session creation and handshake
 * steps always empty this thread's OpenSSL error queue, and Load's failures do too, so a stale
 * error is not reported by a later call.
 */
#include "https/internal/tls_context.h"

#include <openssl/err.h>

namespace sorvanel::https::internal {

std::string OpenSslReason() {
  // Only the oldest queued error is reported; the clear drops the rest.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

std::unique_ptr<TlsContext> TlsContext::Load(const std::string& certFile,
                                             const std::string& keyFile, std::string* error) {
  auto loaded = std::make_unique<TlsContext>();
  loaded->context_.reset(SSL_CTX_new(TLS_server_method()));
  SSL_CTX* context = loaded->context_.get();
  if (context == nullptr) {
    *error = "cannot set up TLS: " + OpenSslReason();
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_options(
      context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  // Partial writes let SSL_write return after sending part of a large buffer, which the TlsStream
  // write loops rely on; a retry may also pass a buffer at a different address.
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                                SSL_MODE_RELEASE_BUFFERS);
  if (SSL_CTX_use_certificate_chain_file(context, certFile.c_str()) != 1) {
    *error = "cannot load the certificate " + certFile + ": " + OpenSslReason();
    return nullptr;
  }
  if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    *error = "cannot load the private key " + keyFile + ": " + OpenSslReason();
    return nullptr;
  }
  if (SSL_CTX_check_private_key(context) != 1) {
    *error = "the private key " + keyFile + " does not match the certificate " + certFile;
    // check_private_key may queue an error that is not read here, so the queue is cleared
    // directly.
    ERR_clear_error();
    return nullptr;
  }
  return loaded;
}

SslPtr TlsContext::NewSession(int fd) const {
  SslPtr ssl(SSL_new(context_.get()));
  if (ssl && SSL_set_fd(ssl.get(), fd) != 1) ssl.reset();
  ERR_clear_error();
  return ssl;
}

HandshakeStep ContinueHandshake(SSL* ssl) {
  const int result = SSL_accept(ssl);
  HandshakeStep step = HandshakeStep::kDone;
  if (result != 1) {
    const int failure = SSL_get_error(ssl, result);
    step = failure == SSL_ERROR_WANT_READ    ? HandshakeStep::kWantRead
           : failure == SSL_ERROR_WANT_WRITE ? HandshakeStep::kWantWrite
                                             : HandshakeStep::kFailed;
  }
  ERR_clear_error();
  return step;
}

}  // namespace sorvanel::https::internal
