/*
 * Splits a host text into a name and an optional port, then maps the loopback names to a numeric
 * address.
 */
#include "app/local_host.h"

namespace sorvanel {

std::optional<LocalHost> LocalHostOf(const QString& host) {
  QString name = host;
  QString port;
  if (name.startsWith('[')) {
    const qsizetype close = name.indexOf(']');
    if (close < 0) return std::nullopt;
    if (close + 1 < name.size()) {
      // Only ':' may follow the closing bracket, so "[::1]x" is malformed.
      if (name[close + 1] != ':') return std::nullopt;
      port = name.mid(close + 2);
    }
    name = name.mid(1, close - 1);
  } else if (name.count(':') == 1) {
    port = name.mid(name.indexOf(':') + 1);
    name = name.left(name.indexOf(':'));
  }
  LocalHost local;
  if (name == QLatin1String("localhost") || name == QLatin1String("127.0.0.1")) {
    local.address = QStringLiteral("127.0.0.1");
  } else if (name == QLatin1String("::1")) {
    local.address = QStringLiteral("::1");
  } else {
    return std::nullopt;
  }
  if (!port.isEmpty()) {
    bool number = false;
    local.port = port.toInt(&number);
    // A port outside 1 to 65535, such as "localhost:0", gives no host.
    if (!number || local.port <= 0 || local.port > 65535) return std::nullopt;
  }
  return local;
}

}  // namespace sorvanel
