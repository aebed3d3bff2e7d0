// The limits that the HTTPS server holds every connection to, named where they are
// defined. They bound what a client can make the server hold (a thread, memory, time)
// whatever it sends; what a request may carry is the handler's business, apart from
// the body's size, which the server's settings take.
//
// Constants; safe on any thread.
#ifndef SORVANEL_HTTPS_CONNECTION_LIMITS_H_
#define SORVANEL_HTTPS_CONNECTION_LIMITS_H_

#include <chrono>
#include <cstddef>

namespace sorvanel::https {

// A request line and its headers together. Clients of ours send well under 1 KB; the
// bound keeps a line without an end from growing without limit.
inline constexpr std::size_t kMaxRequestHeadBytes = 64 * 1024;

// How long a connection may go without any progress in either direction (a client
// that stalls), and how long one request may take to arrive in full, head and body (a
// client that trickles a byte at a time so as never to stall). A 16 MB body needs a
// little over 2 Mbit/s to arrive in time.
inline constexpr std::chrono::seconds kStallTimeout{10};
inline constexpr std::chrono::seconds kRequestArrivalTimeout{60};
// The TLS handshake, which a client that connects and sends nothing would otherwise
// hold open.
inline constexpr std::chrono::seconds kHandshakeTimeout{10};
// How long an idle kept-alive connection is kept, and how many requests it may carry
// before it is closed, so that one client cannot hold a connection thread forever.
inline constexpr std::chrono::seconds kKeepAliveTimeout{5};
inline constexpr std::size_t kKeepAliveMaxRequests = 100;

}  // namespace sorvanel::https

#endif  // SORVANEL_HTTPS_CONNECTION_LIMITS_H_
