// The limits that the HTTPS server holds every connection to, named where they are
// defined. They bound what a client can make the server hold (a thread, memory, time)
// whatever it sends; what a request may carry is the handler's business, apart from
// the body's size, which the server's settings take.
//
// A connection lives in two places. While it runs its TLS handshake, waits for a
// request or receives a request's head, it holds no thread: one event loop watches all
// such connections. Once a head is complete the connection goes to a connection thread,
// which reads the body, runs the handler, writes the reply, and gives a kept-alive
// connection back to the loop. So a client that sends its head a byte at a time costs a
// few kilobytes and a descriptor, never a thread, and is dropped after kHeadTimeout.
//
// Constants; safe on any thread.
#ifndef SORVANEL_HTTPS_CONNECTION_LIMITS_H_
#define SORVANEL_HTTPS_CONNECTION_LIMITS_H_

#include <chrono>
#include <cstddef>

namespace sorvanel::https {

// A request line ("POST /path?query HTTP/1.1"), its line break included. Ours are a
// few hundred bytes (the longest part is an access token); 8 KiB is what common servers
// and proxies allow, and httplib's own bound. A longer one is answered 414 (URI Too
// Long).
inline constexpr std::size_t kMaxRequestLineBytes = 8 * 1024;

// A request line and its headers together. Clients of ours send well under 1 KB; the
// bound keeps a head without an end from growing without limit. A longer one is
// answered 431 (Request Header Fields Too Large).
inline constexpr std::size_t kMaxRequestHeadBytes = 64 * 1024;

// The TLS handshake of a new connection, which a client that connects and sends
// nothing would otherwise hold open.
inline constexpr std::chrono::seconds kHandshakeTimeout{10};
// A request's head: from the end of the handshake (a new connection) or from the
// request's first byte (a kept-alive one) to its empty line. A client sends its head in
// one go, within a round trip; a few seconds leave room for a slow network, and a head
// still incomplete then is answered 408 (Request Timeout).
inline constexpr std::chrono::seconds kHeadTimeout{5};

// How long a body may go without any progress, and how long it may take to arrive in
// full (a client that trickles a byte at a time so as never to stall). The largest
// body a service of ours takes (40 MB) needs a little over 5 Mbit/s to arrive in time.
// A body cut short by either is answered 408. The stall limit bounds each write of a
// reply too.
inline constexpr std::chrono::seconds kStallTimeout{10};
inline constexpr std::chrono::seconds kBodyArrivalTimeout{60};

// How long an idle kept-alive connection is kept, and how many requests it may carry
// before it is closed.
inline constexpr std::chrono::seconds kKeepAliveTimeout{5};
inline constexpr std::size_t kKeepAliveMaxRequests = 100;

// After a reply to a request whose body (or head) was left unread, how long what the
// client still sends is read and dropped before the connection closes, so that the
// client reads the reply rather than a reset.
inline constexpr std::chrono::seconds kLingerTime{2};

// At a stop, how long the requests still arriving (a head or a body under way) are
// given to arrive before they are cut off (and answered 408); every request that has
// arrived is handled and answered. A stop therefore takes at most kDrainTimeout +
// kLingerTime plus the handlers' time.
inline constexpr std::chrono::seconds kDrainTimeout{3};

}  // namespace sorvanel::https

#endif  // SORVANEL_HTTPS_CONNECTION_LIMITS_H_
