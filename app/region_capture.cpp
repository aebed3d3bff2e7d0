/*
 * Captures a screen region in one of two ways, picked by the platform name. On xcb the window is
 * hidden, and after kStepAsideMs the screen it was on is grabbed and shown in an overlay whose
 * Selected or Cancelled brings the window back and is passed on. On other platforms the request
 * goes to the portal, and its failures become user-facing texts through WindowTexts. hiding_ and
 * overlay_ together keep a second overlay capture from starting while one is under way.
 */
#include "app/region_capture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "app/window_texts.h"

namespace sorvanel {
namespace {

// How long the window is given to leave the screen before the screen is read: the X
// server and a compositor repaint what it covered in well under this.
constexpr int kStepAsideMs = 250;

}  // namespace

RegionCapture::RegionCapture(QWidget* window) : QObject(window), window_(window) {
  portal_ = new PortalScreenshot(this);
  connect(portal_, &PortalScreenshot::Captured, this, &RegionCapture::Captured);
  connect(portal_, &PortalScreenshot::Cancelled, this, &RegionCapture::Cancelled);
  connect(portal_, &PortalScreenshot::Failed, this,
          [this](PortalScreenshot::Failure failure, const QString& detail) {
            emit Failed(WindowTexts::PortalFailure(failure, detail));
          });
}

bool RegionCapture::UsesOverlay() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

void RegionCapture::Start() {
  if (!UsesOverlay()) return portal_->Start();
  // hiding_ covers the delay before the overlay exists; overlay_ is a QPointer, so it reads null
  // once the overlay object is deleted.
  if (overlay_ || hiding_) return;
  hiding_ = true;
  window_->hide();
  QTimer::singleShot(kStepAsideMs, this, &RegionCapture::ShowOverlay);
}

void RegionCapture::ShowOverlay() {
  hiding_ = false;
  QScreen* screen = window_->screen();
  // Window id 0 grabs the whole screen; without a screen the null pixmap takes the failure path.
  const QPixmap picture = screen ? screen->grabWindow(0) : QPixmap();
  if (picture.isNull()) {
    WindowBack();
    emit Failed(WindowTexts::ScreenUnreadable());
    return;
  }
  // The overlay gets no parent and covers the geometry of the screen that was grabbed.
  overlay_ = new CaptureOverlay(picture, screen->geometry());
  connect(overlay_, &CaptureOverlay::Selected, this, [this](const QImage& region) {
    WindowBack();
    emit Captured(region);
  });
  connect(overlay_, &CaptureOverlay::Cancelled, this, [this] {
    WindowBack();
    emit Cancelled();
  });
  overlay_->show();
}

void RegionCapture::WindowBack() {
  window_->show();
  // Raising and activating returns the focus that the hidden window lost.
  window_->raise();
  window_->activateWindow();
}

}  // namespace sorvanel
