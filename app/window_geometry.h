// Where the window goes and how large it is: the form's fixed 445 x 445 client area,
// the window (the client area in its frame) centred on the screen's available area;
// where that does not fit (a small screen, a large scale factor), the client area
// shrinks to fit, the window still centred, and keeps that fixed size. The edit box
// keeps the form's place and its margins inside whatever client area there is.
//
// Thread safety: pure functions; safe on any thread.
// Neutral result: the form's size when it fits.
#ifndef SORVANEL_APP_WINDOW_GEOMETRY_H_
#define SORVANEL_APP_WINDOW_GEOMETRY_H_

#include <QMargins>
#include <QRect>
#include <QSize>

namespace sorvanel {

// The form's client area.
inline constexpr QSize kFormClientSize{445, 445};
// The frame around it as the form reckons it (outer 461 x 483): borders of 8 and a
// caption that makes the top 30. The window manager's own frame is unknown until the
// window is mapped; this is the room left for it.
inline constexpr QMargins kFormFrame{8, 30, 8, 8};
// The smallest client area the window shrinks to; below it the box is of no use, and
// the window is allowed to go past the screen instead.
inline constexpr QSize kSmallestClientSize{160, 120};

// The client size for a screen whose available area (in the window's own pixels,
// after the scale factor) is `available`.
[[nodiscard]] QSize FittedClientSize(const QRect& available);

// Where the window's frame goes (its top-left corner, QWidget::move's point) for the
// window, client area and frame as the form reckons it, to be centred on `available`.
// The real frame is then placed there by the window manager, and a frame no larger
// than the form's keeps the whole window on the screen.
[[nodiscard]] QPoint CentredWindowPosition(const QSize& client, const QRect& available);

// The edit box's place in a client area of this size: (4, 5), 4 pixels clear of the
// right and the bottom edge, as in the form.
[[nodiscard]] QRect EditBoxRect(const QSize& client);

}  // namespace sorvanel

#endif  // SORVANEL_APP_WINDOW_GEOMETRY_H_
