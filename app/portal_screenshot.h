// A screenshot through the desktop portal (org.freedesktop.portal.Screenshot on the
// session bus), where the window cannot read the screen itself (Wayland): the portal
// asks the user for the region (interactive) and answers with the picture's file URI.
//
// The call follows the portal's request convention: the answer comes as the Response
// signal of a request object whose path the window knows before it calls (made from
// its bus name and a token of its own), so no answer is missed; a portal that names
// another path is followed there.
//
// Thread safety: a QObject of the GUI thread; use it there only.
// Neutral result: Failed with what went wrong (and the bus's words) when no picture
// comes.
#ifndef SORVANEL_APP_PORTAL_SCREENSHOT_H_
#define SORVANEL_APP_PORTAL_SCREENSHOT_H_

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace sorvanel {

class PortalScreenshot : public QObject {
  Q_OBJECT

 public:
  explicit PortalScreenshot(QObject* parent = nullptr);

  enum class Failure {
    kNoPortal,        // no session bus, or nothing there answers the call
    kEnded,           // the portal ended the request other than by the user's cancel
    kUnreadableFile,  // the portal's file cannot be read as a picture
  };

  // Asks the portal for a screenshot; one of the signals follows. A request still
  // under way is forgotten.
  void Start();

  // The request object's path for a bus name (":1.42") and a token:
  // /org/freedesktop/portal/desktop/request/1_42/TOKEN. Pure function.
  static QString RequestPath(const QString& busName, const QString& token);

 signals:
  void Captured(const QImage& picture);
  void Cancelled();
  // `detail`: the bus's error message, or the portal's URI.
  void Failed(sorvanel::PortalScreenshot::Failure failure, const QString& detail);

 private slots:
  void OnResponse(uint response, const QVariantMap& results);

 private:
  bool Listen(const QString& path);
  void StopListening();
  void Fail(Failure failure, const QString& detail);

  QString requestPath_;  // the request object listened to; empty when none
};

}  // namespace sorvanel

#endif  // SORVANEL_APP_PORTAL_SCREENSHOT_H_
