// The full-screen overlay of a region capture on X11: it shows a still picture of the
// screen, dimmed, and lets the user drag a rectangle over it; the rectangle shows
// undimmed. Releasing the button takes that part of the picture; Esc cancels.
//
// The overlay covers one screen whole, above every window and its panels (it goes
// past the window manager), and takes the keyboard while it shows.
//
// Thread safety: a widget of the GUI thread; use it there only.
// Neutral result: a rectangle too small to hold text (under 4 pixels a side) is no
// selection: the overlay stays for another drag.
#ifndef SORVANEL_APP_CAPTURE_OVERLAY_H_
#define SORVANEL_APP_CAPTURE_OVERLAY_H_

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <algorithm>

namespace sorvanel {

class CaptureOverlay : public QWidget {
  Q_OBJECT

 public:
  // `screenPicture` is the screen's picture (device pixels, with its pixel ratio);
  // `geometry` the screen's place, which the overlay covers.
  CaptureOverlay(const QPixmap& screenPicture, const QRect& geometry);

  // The part of `screenPicture` under `selection` (in the overlay's own coordinates),
  // in device pixels. Pure function.
  static QImage Cut(const QPixmap& screenPicture, const QRect& selection);

  static constexpr int kSmallestSide = 4;

 signals:
  void Selected(const QImage& region);
  void Cancelled();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The pixels between the two corners, both included.
  QRect Selection() const {
    return QRect(QPoint(std::min(from_.x(), to_.x()), std::min(from_.y(), to_.y())),
                 QPoint(std::max(from_.x(), to_.x()), std::max(from_.y(), to_.y())));
  }

  QPixmap screenPicture_;
  QPoint from_, to_;
  bool dragging_ = false;
};

}  // namespace sorvanel

#endif  // SORVANEL_APP_CAPTURE_OVERLAY_H_
