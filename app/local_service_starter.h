// Starts the local recognition service when the window's service is on this machine
// and nothing answers there: an installed Sorvanel then works without systemd (a
// container, a bare session) and in a session that began before its socket unit was
// enabled.
//
// The program is the installed sorvanel-service (InstalledServiceProgram: the one
// beside the window's own program, else the first on PATH). It is started detached
// from the window, which it outlives, listening where the window looks, with its
// standard output and error appended to service.log in the state folder, and with
// the idle end of a service started on demand (--idle-exit), so that it goes away by
// itself as the one that its socket starts does. A start waits until the service
// answers at its address: its models take a few seconds to load.
//
// Thread safety: StartAndWait blocks; call it from one thread at a time (the window's
// worker thread). The static routines are safe on any thread.
// Neutral result: StartAndWait returns false (nothing answers).
#ifndef SORVANEL_APP_LOCAL_SERVICE_STARTER_H_
#define SORVANEL_APP_LOCAL_SERVICE_STARTER_H_

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace sorvanel {

class LocalServiceStarter {
 public:
  struct Settings {
    QString program;        // the service program
    QStringList arguments;  // its arguments: where to listen, the idle end
    QString address;        // the numeric loopback address it listens on, and its port
    int port = 0;
    QString logFile;  // where its output goes (appended); empty: nowhere
    // The longest wait for it to answer: the models load in seconds, even from a cold
    // disk.
    std::chrono::milliseconds limit{60000};
  };

  // The installed sorvanel-service; empty when there is none.
  static QString InstalledServiceProgram();

  // How `program` serves `host` ("localhost:8443", "127.0.0.1:9443", "[::1]:8443") with
  // an idle end after `idleExitSeconds`. Neutral result: std::nullopt when the host is
  // not this machine, names no port, or one below 1024 (which a user's program cannot
  // take), or when `program` is empty.
  static std::optional<Settings> ForHost(const QString& host, const QString& program,
                                         int idleExitSeconds);

  explicit LocalServiceStarter(Settings settings);
  const Settings& settings() const { return settings_; }

  // Starts the service and waits until it answers at its address, its process ends, or
  // the limit passes; whether it answers. Something that already answers is not
  // started again. A service that answered and later ended by itself (its idle time)
  // is started again; after a start that never answered, later calls return false at
  // once: what failed once fails again, and the window must not wait at every picture.
  bool StartAndWait();

 private:
  bool Answers() const;

  Settings settings_;
  bool failed_ = false;
};

}  // namespace sorvanel

#endif  // SORVANEL_APP_LOCAL_SERVICE_STARTER_H_
