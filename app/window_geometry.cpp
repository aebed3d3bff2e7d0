#include "app/window_geometry.h"

#include <algorithm>

namespace sorvanel {

// Shrinks the 445 x 445 client area to fit the screen, within fixed bounds; for example, an
// available 300 x 200 less the frame gives 284 x 162.
QSize FittedClientSize(const QRect& available) {
  const QSize room = available.size().shrunkBy(kFormFrame);
  return QSize(std::clamp(room.width(), kSmallestClientSize.width(), kFormClientSize.width()),
               std::clamp(room.height(), kSmallestClientSize.height(), kFormClientSize.height()));
}

QPoint CentredWindowPosition(const QSize& client, const QRect& available) {
  QRect window(QPoint(0, 0), client.grownBy(kFormFrame));
  window.moveCenter(available.center());
  return window.topLeft();
}

QRect EditBoxRect(const QSize& client) {
  // For a 445 x 445 client area this gives a 437 x 436 box.
  return QRect(4, 5, client.width() - 4 - 4, client.height() - 5 - 4);
}

}  // namespace sorvanel
