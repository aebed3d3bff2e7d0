// The capture overlay on the offscreen platform: the part of the screen's picture a
// drag selects (in device pixels, also at a scale factor), a drag too small to be one,
// and Esc.
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "app/capture_overlay.h"

using sorvanel::CaptureOverlay;

namespace {

// A picture of the screen with a different colour in every pixel of its first rows.
QPixmap ScreenPicture(const QSize& size, qreal ratio) {
  QImage picture(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, 77));
  }
  QPixmap pixmap = QPixmap::fromImage(picture);
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

}  // namespace

class CaptureOverlayTest : public QObject {
  Q_OBJECT

 private slots:
  void cut_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<QRect>("device");
    QTest::newRow("scale 1") << 1.0 << QRect(10, 20, 30, 5) << QRect(10, 20, 30, 5);
    QTest::newRow("scale 2") << 2.0 << QRect(10, 20, 30, 5) << QRect(20, 40, 60, 10);
  }
  void cut() {
    QFETCH(qreal, ratio);
    QFETCH(QRect, selection);
    QFETCH(QRect, device);
    const QPixmap screen = ScreenPicture(QSize(200, 100), ratio);
    const QImage region = CaptureOverlay::Cut(screen, selection);
    QCOMPARE(region.size(), device.size());
    QCOMPARE(region.pixel(0, 0), screen.toImage().pixel(device.topLeft()));
    QCOMPARE(region.pixel(region.width() - 1, region.height() - 1),
             screen.toImage().pixel(device.bottomRight()));
  }

  void dragSelectsBothCornersIncluded() {
    const QPixmap screen = ScreenPicture(QSize(200, 100), 1.0);
    auto* overlay = new CaptureOverlay(screen, QRect(0, 0, 200, 100));
    QSignalSpy selected(overlay, &CaptureOverlay::Selected);
    QSignalSpy destroyed(overlay, &QObject::destroyed);
    overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(overlay));
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(60, 40));
    QTest::mouseMove(overlay, QPoint(30, 25));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(selected.count(), 1);
    const QImage region = selected.at(0).at(0).value<QImage>();
    QCOMPARE(region.size(), QSize(51, 31));
    QCOMPARE(region, screen.toImage().copy(10, 10, 51, 31));
    // It closes itself and goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(destroyed.count(), 1);
  }

  void tooSmallAndEscape() {
    auto* overlay = new CaptureOverlay(ScreenPicture(QSize(200, 100), 1.0), QRect(0, 0, 200, 100));
    QSignalSpy selected(overlay, &CaptureOverlay::Selected);
    QSignalSpy cancelled(overlay, &CaptureOverlay::Cancelled);
    QSignalSpy destroyed(overlay, &QObject::destroyed);
    overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(overlay));
    // A click, or a drag of under four pixels a side, selects nothing: the overlay stays.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(52, 80));
    QCOMPARE(selected.count(), 0);
    QVERIFY(overlay->isVisible());
    QTest::keyClick(overlay, Qt::Key_Escape);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(selected.count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(destroyed.count(), 1);
  }
};

QTEST_MAIN(CaptureOverlayTest)
#include "capture_overlay_test.moc"
