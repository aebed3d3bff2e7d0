// The window's other ways in, on the offscreen platform against the loopback service:
// Ctrl+V of image data and of copied files (through a temporary file in the runtime
// folder, gone after the request), text that still pastes as text, the context menu's
// capture entry, and a region capture where no screenshot portal answers.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/main_window.h"
#include "app/window_texts.h"
#include "tests/app/window_fixture.h"
#include "tests/support/temporary_folder.h"

using sorvanel::MainWindow;
using sorvanel::WindowTexts;
using sorvanel::test::OcrTestService;
using sorvanel::test::WindowFixture;

class WindowPasteTest : public QObject {
  Q_OBJECT

 private:
  static constexpr int kWaitMs = WindowFixture::kWaitMs;
  std::unique_ptr<WindowFixture> fixture_;
  std::unique_ptr<sorvanel::test::TemporaryFolder> runtime_;
  QString text_;

  // The files that the window left in the runtime folder.
  QStringList RuntimeFiles() const {
    return QDir(QString::fromStdString(runtime_->path())).entryList(QDir::Files);
  }

  // Puts `data` on the clipboard and presses Ctrl+V in the box.
  static void PasteKeys(MainWindow& window, QMimeData* data) {
    QGuiApplication::clipboard()->setMimeData(data);
    QPlainTextEdit* box = WindowFixture::Box(window);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  }

  static QImage Picture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return picture;
  }

 private slots:
  void initTestCase() {
    // A runtime folder of the test's own (mode 0700, as Qt asks of one).
    runtime_ = std::make_unique<sorvanel::test::TemporaryFolder>();
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_->path()));
    // No desktop bus: no screenshot portal answers.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    fixture_ = std::make_unique<WindowFixture>();
    QVERIFY(fixture_->ok());
    text_ = fixture_->Picture("text.png", {"some text"});
  }

  void imageDataGoesThroughATemporaryFile() {
    auto window = WindowFixture::Open();
    QVERIFY(window);
    QTest::keyClicks(WindowFixture::Box(*window), "typed");
    QSignalSpy replaced(window.get(), &MainWindow::ContentReplaced);
    auto* data = new QMimeData;
    data->setImageData(Picture(64, 48));
    const std::size_t before = fixture_->service().Recognitions().size();
    PasteKeys(*window, data);
    // Under way, the picture is a PNG file of the window's in the runtime folder ...
    QVERIFY(window->Busy());
    const QStringList during = RuntimeFiles();
    QCOMPARE(during.size(), 1);
    QVERIFY(during.front().startsWith("sorvanel-") && during.front().endsWith(".png"));
    QVERIFY(replaced.wait(kWaitMs));
    // ... which the service read, and which is gone after the request.
    QCOMPARE(WindowFixture::Content(*window), QString("png picture 64 x 48\n"));
    QCOMPARE(fixture_->service().Recognitions().size(), before + 1);
    QCOMPARE(RuntimeFiles(), QStringList());
    // A replacement like any other: Ctrl+Z brings the typed text back.
    QTest::keyClick(WindowFixture::Box(*window), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(WindowFixture::Content(*window), QString("typed"));
  }

  void copiedFiles_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("a URI list") << "text/uri-list";
    QTest::newRow("a file manager's copied files") << "x-special/gnome-copied-files";
  }
  void copiedFiles() {
    QFETCH(QString, format);
    auto window = WindowFixture::Open();
    QVERIFY(window);
    QSignalSpy replaced(window.get(), &MainWindow::ContentReplaced);
    auto* data = new QMimeData;
    const QByteArray uri = QUrl::fromLocalFile(text_).toEncoded();
    if (format == "text/uri-list") {
      data->setUrls({QUrl::fromLocalFile(text_)});
    } else {
      data->setData(format, "copy\n" + uri);
    }
    data->setText(text_);  // file managers put the path as text too
    PasteKeys(*window, data);
    QVERIFY(replaced.wait(kWaitMs));
    QCOMPARE(WindowFixture::Content(*window), QString("some text\n"));
  }

  void textPastesAsText() {
    auto window = WindowFixture::Open();
    QVERIFY(window);
    const std::size_t before = fixture_->service().Recognitions().size();
    auto* words = new QMimeData;
    words->setText("pasted words");
    PasteKeys(*window, words);
    QCOMPARE(WindowFixture::Content(*window), QString("pasted words"));
    // Copied files none of which is a picture paste as their names, as before.
    const QString notes = fixture_->File("notes.txt", "no picture");
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(notes)});
    files->setText(" " + notes);
    PasteKeys(*window, files);
    QCOMPARE(WindowFixture::Content(*window), "pasted words " + notes);
    QVERIFY(!window->Busy());
    QCOMPARE(fixture_->service().Recognitions().size(), before);
  }

  void noPastedPictureWhileBusy() {
    const QString slow = fixture_->Picture("slow.png", {"SLEEP 500", "slow text"});
    auto window = WindowFixture::Open();
    QVERIFY(window);
    QSignalSpy replaced(window.get(), &MainWindow::ContentReplaced);
    QVERIFY(WindowFixture::Drop(*window, {slow}));
    auto* data = new QMimeData;
    data->setImageData(Picture(20, 20));
    PasteKeys(*window, data);
    QVERIFY(replaced.wait(kWaitMs));
    QCOMPARE(WindowFixture::Content(*window), QString("slow text\n"));
    QTest::qWait(200);
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(RuntimeFiles(), QStringList());
  }

  void captureWithoutAPortal() {
    auto window = WindowFixture::Open();
    QVERIFY(window);
    QTest::keyClicks(WindowFixture::Box(*window), "typed");
    QSignalSpy replaced(window.get(), &MainWindow::ContentReplaced);
    // The context menu's entry starts the capture as Ctrl+Shift+A does.
    QPlainTextEdit* box = WindowFixture::Box(*window);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(20, 20),
                                box->viewport()->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(box->viewport(), &menuEvent);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    QAction* entry = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text() == WindowTexts::CaptureMenuEntry()) entry = action;
    }
    QVERIFY(entry);
    QCOMPARE(entry->shortcut(), QKeySequence("Ctrl+Shift+A"));
    entry->trigger();
    menu->close();
    QTRY_COMPARE_WITH_TIMEOUT(replaced.count(), 1, kWaitMs);
    QCOMPARE(WindowFixture::Content(*window), QString());
    const QString placeholder = WindowFixture::Placeholder(*window);
    QVERIFY2(placeholder.startsWith("No region could be captured: no screenshot portal answers "
                                    "on the desktop bus ("),
             qPrintable(placeholder));
    QVERIFY(
        placeholder.endsWith("Take a screenshot with another tool and paste it here with "
                             "Ctrl+V."));
    // Nothing lost.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(WindowFixture::Content(*window), QString("typed"));
    // The key does the same.
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(replaced.count(), 2, kWaitMs);
    QCOMPARE(WindowFixture::Content(*window), QString());
  }
};

QTEST_MAIN(WindowPasteTest)
#include "window_paste_test.moc"
