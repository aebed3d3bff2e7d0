/*
 * Reads for one request come first from bytes the event loop already buffered in the connection,
 * then from the TLS session. Each read wait is capped by the nearest of a stall limit, the arrival
 * deadline fixed at construction, and the drain deadline. Writes retry on WANT_READ or WANT_WRITE,
 * waiting up to kStallTimeout per attempt. timedOut_ separates deadline failures from other
 * errors, so the caller can answer 408.
 */
#include "https/internal/tls_stream.h"

#include <openssl/err.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

namespace sorvanel::https::internal {
namespace {

// The most handed to one SSL_read or SSL_write (its count is an int).
constexpr std::size_t kMaxChunk = 1 << 20;

}  // namespace

TlsStream::TlsStream(Connection& connection)
    : connection_(connection), arrivalDeadline_(Clock::now() + kBodyArrivalTimeout) {}

Clock::time_point TlsStream::ReadDeadline() const {
  return std::min(
      {Clock::now() + kStallTimeout, arrivalDeadline_, connection_.state.DrainDeadline()});
}

bool TlsStream::IsReadable() const {
  // The session may hold decrypted bytes that the socket no longer signals, so polling alone would
  // miss them.
  if (connection_.Unread() > 0 || SSL_has_pending(connection_.ssl.get()) == 1) return true;
  const auto deadline = ReadDeadline();
  if (WaitFor(connection_.fd, POLLIN, deadline)) return true;
  timedOut_ = Clock::now() >= deadline;
  return false;
}

bool TlsStream::IsWritable() const {
  return WaitFor(connection_.fd, POLLOUT, Clock::now() + kStallTimeout);
}

ssize_t TlsStream::Read(char* data, std::size_t size) {
  if (size == 0) return 0;
  if (const std::size_t held = connection_.Unread(); held > 0) {
    const std::size_t n = std::min(size, held);
    std::memcpy(data, connection_.buffer.data() + connection_.consumed, n);
    connection_.consumed += n;
    return static_cast<ssize_t>(n);
  }
  SSL* ssl = connection_.ssl.get();
  const int want = static_cast<int>(std::min(size, kMaxChunk));
  for (;;) {
    const int n = SSL_read(ssl, data, want);
    if (n > 0) return n;
    const int failure = SSL_get_error(ssl, n);
    if (failure == SSL_ERROR_ZERO_RETURN) return 0;
    const auto deadline = ReadDeadline();
    // A read can need the socket writable (WANT_WRITE) for the session's own output; each case
    // waits for the matching readiness and retries.
    if (failure == SSL_ERROR_WANT_READ && WaitFor(connection_.fd, POLLIN, deadline)) continue;
    if (failure == SSL_ERROR_WANT_WRITE && WaitFor(connection_.fd, POLLOUT, deadline)) continue;
    // Only a wait that ended at its deadline marks a time-out; a peer reset or protocol error
    // returns -1 without it.
    timedOut_ = (failure == SSL_ERROR_WANT_READ || failure == SSL_ERROR_WANT_WRITE) &&
                Clock::now() >= deadline;
    ERR_clear_error();
    return -1;
  }
}

ssize_t TlsStream::Write(const char* data, std::size_t size) {
  if (size == 0) return 0;
  SSL* ssl = connection_.ssl.get();
  const int chunk = static_cast<int>(std::min(size, kMaxChunk));
  for (;;) {
    const int n = SSL_write(ssl, data, chunk);
    if (n > 0) return n;
    const int failure = SSL_get_error(ssl, n);
    // The deadline restarts on each retry, so a client that keeps taking some bytes is not cut off
    // by the stall limit.
    const auto deadline = Clock::now() + kStallTimeout;
    if (failure == SSL_ERROR_WANT_WRITE && WaitFor(connection_.fd, POLLOUT, deadline)) continue;
    if (failure == SSL_ERROR_WANT_READ && WaitFor(connection_.fd, POLLIN, deadline)) continue;
    ERR_clear_error();
    return -1;
  }
}

}  // namespace sorvanel::https::internal
