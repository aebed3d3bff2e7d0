// INTERNAL to https/
// A bounded TLS stream: the reads and writes of one TLS connection, each bounded in
// time and the request's head bounded in size, so that no client can hold a thread or
// memory for longer than the limits of connection_limits.h whatever it sends.
//
// Every read waits at most kStallTimeout and never past the request's arrival deadline;
// the head of a request (everything up to its empty line) may not exceed
// kMaxRequestHeadBytes: a read past it fails. Writes wait at most kStallTimeout each.
//
// Thread safety: one thread at a time, the one that serves the connection.
#ifndef SORVANEL_HTTPS_INTERNAL_TLS_STREAM_H_
#define SORVANEL_HTTPS_INTERNAL_TLS_STREAM_H_

#include <openssl/ssl.h>
#include <sys/types.h>

#include <cstddef>

#include "https/connection_limits.h"
#include "https/internal/socket_io.h"

namespace sorvanel::https::internal {

class TlsStream {
 public:
  // REQUIRES: `ssl` has completed its handshake over the non-blocking socket `fd`; both
  // outlive the stream.
  TlsStream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}

  // Starts the limits of a new request.
  void BeginRequest();

  // Whether bytes can be read (or are held decrypted) within kStallTimeout; whether the
  // socket takes bytes within kStallTimeout.
  bool IsReadable() const;
  bool IsWritable() const;

  // Up to `size` bytes into `data`: the count read, 0 at the peer's close, -1 on a
  // failure, a time limit or the head limit.
  ssize_t Read(char* data, std::size_t size);
  // Some of `data`: the count written, -1 on a failure or the time limit.
  ssize_t Write(const char* data, std::size_t size);

  int fd() const { return fd_; }

 private:
  // Notes the head's bytes read; the head ends at the first CR LF CR LF.
  void NoteHead(const char* data, std::size_t size);

  int fd_;
  SSL* ssl_;
  bool inHead_ = true;
  std::size_t headBytes_ = 0;
  int headEndMatched_ = 0;
  Clock::time_point arrivalDeadline_ = Clock::now() + kRequestArrivalTimeout;
};

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_TLS_STREAM_H_
