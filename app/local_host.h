// Which service hosts are this machine: "localhost", "127.0.0.1" and "[::1]", with or
// without a port. The window's advice names the local service for them
// (window_texts.h), and the window starts that service there itself
// (local_service_starter.h).
//
// Pure text work; safe on any thread.
#ifndef SORVANEL_APP_LOCAL_HOST_H_
#define SORVANEL_APP_LOCAL_HOST_H_

#include <QString>
#include <optional>

namespace sorvanel {

struct LocalHost {
  QString address;  // the numeric address to reach it at: "127.0.0.1" or "::1"
  int port = 0;     // 0 when the host names none
};

// Where `host` ("localhost:8443", "127.0.0.1", "[::1]:8443") is reached on this
// machine. Neutral result: std::nullopt for a host elsewhere or a malformed one.
std::optional<LocalHost> LocalHostOf(const QString& host);

}  // namespace sorvanel

#endif  // SORVANEL_APP_LOCAL_HOST_H_
