#include "https/internal/tls_stream.h"

#include <openssl/err.h>
#include <poll.h>

#include <algorithm>

namespace sorvanel::https::internal {
namespace {

// The most handed to one SSL_read or SSL_write (its count is an int).
constexpr std::size_t kMaxChunk = 1 << 20;

}  // namespace

void TlsStream::BeginRequest() {
  inHead_ = true;
  headBytes_ = 0;
  headEndMatched_ = 0;
  arrivalDeadline_ = Clock::now() + kRequestArrivalTimeout;
}

bool TlsStream::IsReadable() const {
  return SSL_has_pending(ssl_) == 1 || WaitFor(fd_, POLLIN, Clock::now() + kStallTimeout);
}

bool TlsStream::IsWritable() const { return WaitFor(fd_, POLLOUT, Clock::now() + kStallTimeout); }

ssize_t TlsStream::Read(char* data, std::size_t size) {
  if (size == 0) return 0;
  if (inHead_) {
    if (headBytes_ >= kMaxRequestHeadBytes) return -1;
    size = std::min(size, kMaxRequestHeadBytes - headBytes_);
  }
  const int want = static_cast<int>(std::min(size, kMaxChunk));
  for (;;) {
    const int n = SSL_read(ssl_, data, want);
    if (n > 0) {
      if (inHead_) NoteHead(data, static_cast<std::size_t>(n));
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

ssize_t TlsStream::Write(const char* data, std::size_t size) {
  if (size == 0) return 0;
  const int chunk = static_cast<int>(std::min(size, kMaxChunk));
  for (;;) {
    const int n = SSL_write(ssl_, data, chunk);
    if (n > 0) return n;
    const int failure = SSL_get_error(ssl_, n);
    const auto deadline = Clock::now() + kStallTimeout;
    if (failure == SSL_ERROR_WANT_WRITE && WaitFor(fd_, POLLOUT, deadline)) continue;
    if (failure == SSL_ERROR_WANT_READ && WaitFor(fd_, POLLIN, deadline)) continue;
    ERR_clear_error();
    return -1;
  }
}

void TlsStream::NoteHead(const char* data, std::size_t size) {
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

}  // namespace sorvanel::https::internal
