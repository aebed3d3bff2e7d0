// A stand-in for the desktop portal's screenshot, for the window's tests on a private
// session bus: it answers as the portal's documentation describes, with a file URI.
//
//   sorvanel_portal_stand_in --picture PNG --mode-file FILE --log FILE
//
// It owns org.freedesktop.portal.Desktop and serves org.freedesktop.portal.Screenshot
// at /org/freedesktop/portal/desktop. Screenshot(s parent_window, a{sv} options)
// returns the request handle /org/freedesktop/portal/desktop/request/SENDER/TOKEN
// (SENDER the caller's unique name without ':' and with '.' as '_', TOKEN the
// options' handle_token) and, a moment later, emits org.freedesktop.portal.Request's
// Response(u response, a{sv} results) there. What it answers is read from the mode
// file at each call:
//   success    0, {"uri": "file://" + PNG}  (also when the file is missing or empty)
//   cancel     1 (the user cancelled), no results
//   other      2 (ended otherwise), no results
//   elsewhere  as success, on a handle of its own (as portals before 0.9 did)
//   unreadable 0, {"uri": a file that does not exist}
// Each call is logged as one line "token=T interactive=B modal=B".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstring>

namespace {

struct Settings {
  QString picture;
  QString modeFile;
  QString log;
};

class ScreenshotStandIn : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

 public:
  explicit ScreenshotStandIn(Settings settings) : settings_(std::move(settings)) {}

 public slots:
  QDBusObjectPath Screenshot(const QString& parentWindow, const QVariantMap& options,
                             const QDBusMessage& message) {
    Q_UNUSED(parentWindow);
    const QString token = options.value("handle_token").toString();
    QFile log(settings_.log);
    if (log.open(QIODevice::Append)) {
      log.write(QString("token=%1 interactive=%2 modal=%3\n")
                    .arg(token, options.value("interactive").toBool() ? "true" : "false",
                         options.value("modal").toBool() ? "true" : "false")
                    .toUtf8());
    }
    QString mode = "success";
    QFile modeFile(settings_.modeFile);
    if (modeFile.open(QIODevice::ReadOnly)) mode = QString::fromUtf8(modeFile.readAll()).trimmed();
    QString sender = message.service().mid(1);
    sender.replace('.', '_');
    QString handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    if (mode == "elsewhere") handle = "/org/freedesktop/portal/desktop/request/1_1/old" + token;
    uint response = 0;
    QVariantMap results;
    if (mode == "cancel") response = 1;
    if (mode == "other") response = 2;
    if (response == 0) {
      const QString file =
          mode == "unreadable" ? settings_.picture + ".missing" : settings_.picture;
      results.insert("uri", QUrl::fromLocalFile(file).toString());
    }
    QTimer::singleShot(100, this, [handle, response, results] {
      QDBusMessage signal =
          QDBusMessage::createSignal(handle, "org.freedesktop.portal.Request", "Response");
      signal << response << results;
      QDBusConnection::sessionBus().send(signal);
    });
    return QDBusObjectPath(handle);
  }

 private:
  Settings settings_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--picture") == 0)
      settings.picture = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--mode-file") == 0)
      settings.modeFile = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--log") == 0) settings.log = QString::fromLocal8Bit(argv[i + 1]);
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  ScreenshotStandIn standIn(settings);
  if (!bus.registerObject("/org/freedesktop/portal/desktop", &standIn,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService("org.freedesktop.portal.Desktop")) {
    std::fprintf(stderr, "portal stand-in: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  return QCoreApplication::exec();
}

#include "portal_stand_in.moc"
