// INTERNAL to https/
// Lingering on close: after a reply to a request whose body was left unread, what the
// client still sends is read and dropped for a short while before the socket closes, so
// that the client reads the reply rather than a reset (a close with unread bytes makes
// the system send one, and the client may then lose the reply it has not read yet).
//
// Safe on any thread, for a socket that thread owns.
#ifndef SORVANEL_HTTPS_INTERNAL_LINGER_H_
#define SORVANEL_HTTPS_INTERNAL_LINGER_H_

#include <cstddef>

#include "https/connection_limits.h"

namespace sorvanel::https::internal {

// At most kLingerTime (connection_limits.h) and this many bytes: enough for a client to
// notice the reply and stop sending; a client that goes on past them gets its reset.
inline constexpr std::size_t kLingerBytes = 64 * 1024 * 1024;

// Shuts the sending side of `fd`, then reads and drops what arrives until the client
// closes or a limit above is reached. Does not close `fd`.
void LingerBeforeClose(int fd);

}  // namespace sorvanel::https::internal

#endif  // SORVANEL_HTTPS_INTERNAL_LINGER_H_
