/*
 * Shows a still screen picture, dimmed, in a frameless window over one screen, and turns a
 * left-button drag into a cut of that picture. Press, move and release set two corner points; each
 * repaint draws the rectangle between them undimmed, and shows a hint line while no drag is under
 * way. A release whose rectangle is at least kSmallestSide pixels a side is cut in device pixels,
 * emitted through Selected, and the overlay closes. Esc emits Cancelled and closes. With
 * WA_DeleteOnClose set, either close deletes the widget.
 */
#include "app/capture_overlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/window_texts.h"

namespace sorvanel {

CaptureOverlay::CaptureOverlay(const QPixmap& screenPicture, const QRect& geometry)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::BypassWindowManagerHint),
      screenPicture_(screenPicture) {
  setObjectName(QStringLiteral("captureOverlay"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::CrossCursor);
  setGeometry(geometry);
}

QImage CaptureOverlay::Cut(const QPixmap& screenPicture, const QRect& selection) {
  const qreal ratio = screenPicture.devicePixelRatio();
  // The selection is in logical pixels, so each value is scaled by the pixmap's ratio: at ratio 2,
  // a selection at (10,20) of 30x40 copies device pixels (20,40) of 60x80.
  const QRect device(qRound(selection.x() * ratio), qRound(selection.y() * ratio),
                     qRound(selection.width() * ratio), qRound(selection.height() * ratio));
  return screenPicture.copy(device).toImage();
}

void CaptureOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(rect(), screenPicture_);
  // Dimmed, except the selection, which shows as it is, with a border.
  const QRect selection = dragging_ ? Selection() : QRect();
  QRegion dim(rect());
  dim -= selection;
  painter.setClipRegion(dim);
  painter.fillRect(rect(), QColor(0, 0, 0, 96));
  painter.setClipping(false);
  if (!selection.isEmpty()) {
    painter.setPen(QPen(QColor(0x33, 0x99, 0xff), 1));
    painter.drawRect(selection.adjusted(-1, -1, 0, 0));
    return;
  }
  // Until a drag begins, one line at the top says what to do.
  const QString hint = WindowTexts::CaptureHint();
  QRect box = painter.fontMetrics().boundingRect(hint).adjusted(-12, -6, 12, 6);
  box.moveTop(24);
  box.moveLeft((width() - box.width()) / 2);
  painter.fillRect(box, QColor(0, 0, 0, 170));
  painter.setPen(Qt::white);
  painter.drawText(box, Qt::AlignCenter, hint);
}

void CaptureOverlay::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  from_ = to_ = event->position().toPoint();
  dragging_ = true;
  update();
}

void CaptureOverlay::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  to_ = event->position().toPoint();
  update();
}

void CaptureOverlay::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  to_ = event->position().toPoint();
  dragging_ = false;
  const QRect selection = Selection();
  update();
  // A rectangle this small returns before close(), so the overlay stays for another drag, and
  // dragging_ is already false, so the hint shows again.
  if (selection.width() < kSmallestSide || selection.height() < kSmallestSide) return;
  const QImage region = Cut(screenPicture_, selection);
  emit Selected(region);
  close();
}

void CaptureOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
  emit Cancelled();
  close();
}

void CaptureOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Past the window manager, the overlay gets no focus of its own: it takes the keys.
  activateWindow();
  grabKeyboard();
}

}  // namespace sorvanel
