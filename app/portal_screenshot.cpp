/*
 * Takes a screenshot through the desktop portal's Screenshot call on the session bus and turns its
 * answer into Captured, Cancelled or Failed. Start subscribes to the Response signal at the
 * request path it predicts before it makes the asynchronous call, then moves the subscription if
 * the reply names a different handle. requestPath_ is the shared state: it is non-empty only while
 * subscribed, StopListening clears it, and the reply handler compares against it to drop replies
 * of a superseded Start. OnResponse ends the subscription and reads the response code and the
 * "uri" result.
 */
#include "app/portal_screenshot.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>
#include <QUrl>

namespace sorvanel {
namespace {

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kScreenshotInterface[] = "org.freedesktop.portal.Screenshot";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";

// The Response signal's codes.
constexpr uint kSuccess = 0;
constexpr uint kCancelledByUser = 1;

}  // namespace

PortalScreenshot::PortalScreenshot(QObject* parent) : QObject(parent) {}

// Only a leading colon is dropped and dots become underscores, so ":1.42" with token "abc" gives
// /org/freedesktop/portal/desktop/request/1_42/abc.
QString PortalScreenshot::RequestPath(const QString& busName, const QString& token) {
  QString sender = busName;
  if (sender.startsWith(':')) sender.remove(0, 1);
  sender.replace('.', '_');
  return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool PortalScreenshot::Listen(const QString& path) {
  // The path is stored even when connect fails, so the Fail that follows still clears it through
  // StopListening.
  requestPath_ = path;
  return QDBusConnection::sessionBus().connect(kPortalService, path, kRequestInterface,
                                               QStringLiteral("Response"), this,
                                               SLOT(OnResponse(uint, QVariantMap)));
}

void PortalScreenshot::StopListening() {
  // An empty path means nothing is subscribed, so repeated calls do nothing.
  if (requestPath_.isEmpty()) return;
  QDBusConnection::sessionBus().disconnect(kPortalService, requestPath_, kRequestInterface,
                                           QStringLiteral("Response"), this,
                                           SLOT(OnResponse(uint, QVariantMap)));
  requestPath_.clear();
}

void PortalScreenshot::Fail(Failure failure, const QString& detail) {
  // Unsubscribing first means a late Response for this request cannot emit a second signal after
  // Failed.
  StopListening();
  emit Failed(failure, detail);
}

void PortalScreenshot::Start() {
  // Drops the previous request's subscription, so that request's Response no longer reaches
  // OnResponse.
  StopListening();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return Fail(Failure::kNoPortal, bus.lastError().message());
  // Unguessable and a valid path element.
  const QString token =
      QStringLiteral("sorvanel%1")
          .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
  // Subscribing before the call means a Response sent right after the call cannot slip by.
  if (!Listen(RequestPath(bus.baseService(), token)))
    return Fail(Failure::kNoPortal, bus.lastError().message());
  QDBusMessage call = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, kScreenshotInterface, QStringLiteral("Screenshot"));
  const QVariantMap options = {{QStringLiteral("handle_token"), token},
                               {QStringLiteral("interactive"), true},
                               {QStringLiteral("modal"), true}};
  // The portal's arguments: an empty parent-window identifier, then the options.
  call << QString() << options;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  const QString expected = requestPath_;
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, expected](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            // Also taken when OnResponse or Fail already ran, since either of them cleared
            // requestPath_.
            if (requestPath_ != expected) return;  // a later request took over
            const QDBusPendingReply<QDBusObjectPath> reply = *w;
            if (reply.isError()) return Fail(Failure::kNoPortal, reply.error().message());
            // An older portal names a path of its own.
            const QString handle = reply.value().path();
            // The portal used the predicted path, so the existing subscription stays.
            if (handle == requestPath_) return;
            StopListening();
            if (!Listen(handle))
              Fail(Failure::kNoPortal, QDBusConnection::sessionBus().lastError().message());
          });
}

void PortalScreenshot::OnResponse(uint response, const QVariantMap& results) {
  // Each request gets one answer, so the subscription ends before any signal.
  StopListening();
  if (response == kCancelledByUser) {
    emit Cancelled();
    return;
  }
  // Any code other than success or cancel is reported with its number as the detail.
  if (response != kSuccess) {
    emit Failed(Failure::kEnded, QString::number(response));
    return;
  }
  const QUrl uri(results.value(QStringLiteral("uri")).toString());
  // A missing or non-local URI gives an empty file name, so the image is null and the failure path
  // below is taken.
  const QImage picture(uri.isLocalFile() ? uri.toLocalFile() : QString());
  if (picture.isNull()) {
    emit Failed(Failure::kUnreadableFile, uri.toString());
    return;
  }
  emit Captured(picture);
}

}  // namespace sorvanel
