// Capturing a region of the screen for recognition, the way the desktop allows: on X11
// the window steps aside and a full-screen overlay of the screen it was on lets the
// user drag a rectangle (capture_overlay.h); elsewhere (Wayland) the desktop portal's
// screenshot asks the user (portal_screenshot.h).
//
// The window is hidden while the overlay shows, so that it is not in the picture, and
// shown again when the capture ends, whichever way.
//
// Thread safety: a QObject of the GUI thread; use it there only.
// Neutral result: Failed with a reason (in the user's language) when no capture can be
// made.
#ifndef SORVANEL_APP_REGION_CAPTURE_H_
#define SORVANEL_APP_REGION_CAPTURE_H_

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/capture_overlay.h"
#include "app/portal_screenshot.h"

namespace sorvanel {

class RegionCapture : public QObject {
  Q_OBJECT

 public:
  // `window` is the window that steps aside; it is also the parent.
  explicit RegionCapture(QWidget* window);

  // Whether the screen is read through the overlay (X11) rather than the portal.
  static bool UsesOverlay();

  // Starts a capture; one of the signals follows. An overlay already showing keeps
  // the keyboard, so no second one starts; a portal request is asked again.
  void Start();

 signals:
  void Captured(const QImage& picture);
  void Cancelled();
  void Failed(const QString& reason);

 private:
  void ShowOverlay();
  void WindowBack();

  QWidget* window_;
  PortalScreenshot* portal_ = nullptr;
  QPointer<CaptureOverlay> overlay_;
  bool hiding_ = false;
};

}  // namespace sorvanel

#endif  // SORVANEL_APP_REGION_CAPTURE_H_
