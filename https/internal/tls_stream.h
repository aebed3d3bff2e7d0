// INTERNAL to https/
// A bounded TLS stream: the reads and writes of one request on a connection thread,
// each bounded in time, so that no client can hold the thread for longer than the
// limits of connection_limits.h whatever it sends.
//
// Reads first take what the event loop has already read (the head, and whatever came
// with it), then read the TLS session. Each read waits at most kStallTimeout, never
// past kBodyArrivalTimeout from the stream's making, and never past the server's drain
// deadline once it stops. Each write waits at most kStallTimeout.
//
// Thread safety: one thread at a time, the one that serves the connection.
#ifndef SORVANEL_HTTPS_INTERNAL_TLS_STREAM_H_
#define SORVANEL_HTTPS_INTERNAL_TLS_STREAM_H_

#include <sys/types.h>

#include <cstddef>

#include "https/connection_limits.h"
#include "https/internal/connection.h"

namespace sorvanel::https::internal {

class TlsStream {
 public:
  // REQUIRES: `connection` has completed its handshake and outlives the stream.
  explicit TlsStream(Connection& connection);

  // Whether bytes can be read (or are held already) within kStallTimeout; whether the
  // socket takes bytes within kStallTimeout.
  bool IsReadable() const;
  bool IsWritable() const;

  // Up to `size` bytes into `data`: the count read, 0 at the peer's close, -1 on a
  // failure or a time limit.
  ssize_t Read(char* data, std::size_t size);
  // Some of `data`: the count written, -1 on a failure or the time limit.
  ssize_t Write(const char* data, std::size_t size);

  // Whether a read failed on a time limit (the request then gets 408).
  bool timedOut() const { return timedOut_; }
  const Connection& connection() const { return connection_; }

 private:
  Clock::time_point ReadDeadline() const;

  Connection& connection_;
  Clock::time_point arrivalDeadline_;
  mutable bool timedOut_ = false;  // IsReadable, const for httplib, may find it out
};

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_TLS_STREAM_H_
