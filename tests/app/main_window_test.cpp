// The window on the offscreen platform: its form, drops routed past the edit box to the
// drop target, and the handlers against a loopback recognition service (the requests
// run on the worker thread while the window goes on).
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <memory>

#include "app/drop_target.h"
#include "app/main_window.h"
#include "app/recognition_worker.h"
#include "app/window_geometry.h"
#include "tests/app/window_fixture.h"

using sorvanel::MainWindow;
using sorvanel::test::OcrTestService;
using sorvanel::test::WindowFixture;

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  static constexpr int kWaitMs = WindowFixture::kWaitMs;
  std::unique_ptr<WindowFixture> fixture_;
  QString one_, two_, slow_, unknown_;

  static std::unique_ptr<MainWindow> Open() { return WindowFixture::Open(); }
  static bool Drop(MainWindow& window, const QStringList& paths) {
    return WindowFixture::Drop(window, paths);
  }
  static bool DropAndWait(MainWindow& window, const QStringList& paths) {
    return WindowFixture::DropAndWait(window, paths);
  }
  static QString Content(const MainWindow& window) { return WindowFixture::Content(window); }
  OcrTestService& service() { return fixture_->service(); }

 private slots:
  void initTestCase() {
    fixture_ = std::make_unique<WindowFixture>();
    QVERIFY(fixture_->ok());
    one_ = fixture_->Picture("one.png", {"first line", "second line"});
    two_ = fixture_->Picture("two.png", {"only line"});
    slow_ = fixture_->Picture("slow.png", {"SLEEP 1500", "slow line"});
    unknown_ = fixture_->Picture("unknown.png", {"ERROR"});
  }

  void form() {
    auto window = Open();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Sorvanel"));
    QCOMPARE(window->size(), QSize(445, 445));
    QCOMPARE(window->minimumSize(), QSize(445, 445));
    QCOMPARE(window->maximumSize(), QSize(445, 445));
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // The window, its frame as the form reckons it included, is centred.
    const QPoint screenCentre = window->screen()->availableGeometry().center();
    const QRect outer(window->pos(), window->size().grownBy(sorvanel::kFormFrame));
    QVERIFY((outer.center() - screenCentre).manhattanLength() <= 2);
    QCOMPARE(window->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Window));

    QPlainTextEdit* box = WindowFixture::Box(*window);
    QCOMPARE(box->objectName(), QString::fromUtf8("编辑框2"));
    QCOMPARE(box->geometry(), QRect(4, 5, 437, 436));
    // The whole border inside the client area, as far from the right as from the bottom.
    QVERIFY(window->rect().contains(box->geometry()));
    QCOMPARE(445 - box->geometry().right() - 1, 445 - box->geometry().bottom() - 1);
    QVERIFY(box->toPlainText().isEmpty());
    QVERIFY(!box->isReadOnly());
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(box->frameShadow(), QFrame::Sunken);
    QVERIFY(box->frameWidth() > 0);
    QVERIFY(!box->tabChangesFocus());
    QCOMPARE(box->font(), QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QCOMPARE(box->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignLeft);
    const QPalette palette = box->palette();
    QCOMPARE(palette.color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    QCOMPARE(palette.color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    // Without focus the selection looks like the rest of the text.
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::Highlight), QColor(Qt::white));
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::HighlightedText), QColor(Qt::black));
    // Enter inserts a line break, long lines wrap instead of scrolling sideways.
    box->setFocus();
    QTest::keyClicks(box, "ab");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QString(200, 'w'));
    QCOMPARE(box->toPlainText(), QString("ab\n") + QString(200, 'w'));
    QVERIFY(box->document()->lastBlock().layout()->lineCount() > 1);

    auto* target = window->Target();
    QCOMPARE(target->objectName(), QString::fromUtf8("拖放对象1"));
    QVERIFY(target->AcceptFiles());
    QVERIFY(!target->AcceptText() && !target->AcceptHtml() && !target->AcceptUrl());
    QCOMPARE(target->DropWindow(), window.get());
  }

  void editBoxPassesDropsToTheTarget() {
    auto window = Open();
    QVERIFY(window);
    QVERIFY(!WindowFixture::Box(*window)->acceptDrops());
    QSignalSpy files(window->Target(), &sorvanel::DropTarget::FilesReceived);
    QVERIFY(Drop(*window, {one_}));
    QCOMPARE(files.count(), 1);
    QCOMPARE(files.at(0).at(0).toStringList(), QStringList({one_}));
    // The box did not take the drop as text of its own: the path never shows in it.
    QVERIFY(!Content(*window).contains("one.png"));
    QTRY_VERIFY_WITH_TIMEOUT(!window->Busy(), kWaitMs);
  }

  void dropsReplaceTheContent() {
    auto window = Open();
    QVERIFY(window);
    WindowFixture::Box(*window)->setFocus();
    QTest::keyClicks(WindowFixture::Box(*window), "typed by hand");
    QVERIFY(DropAndWait(*window, {one_}));
    QCOMPARE(Content(*window), QString("first line\nsecond line\n"));
    QVERIFY(DropAndWait(*window, {two_}));
    QCOMPARE(Content(*window), QString("only line\n"));
    // A picture the service cannot read: the box is emptied, nothing is kept.
    QVERIFY(DropAndWait(*window, {unknown_}));
    QCOMPARE(Content(*window), QString());
  }

  void severalFilesInTheirOrder() {
    auto window = Open();
    QVERIFY(window);
    const std::size_t before = service().Recognitions().size();
    QVERIFY(DropAndWait(*window, {two_, one_}));
    // One empty line between two pictures' texts.
    QCOMPARE(Content(*window), QString("only line\n\nfirst line\nsecond line\n"));
    const std::vector<sorvanel::test::RecordedRequest> all = service().Recognitions();
    QCOMPARE(all.size(), before + 2);
    QCOMPARE(OcrTestService::LinesOf(all[before]), std::string("only line\n"));
    QCOMPARE(OcrTestService::LinesOf(all[before + 1]), std::string("first line\nsecond line\n"));
  }

  void busyWhileARequestRuns() {
    auto window = Open();
    QVERIFY(window);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QSignalSpy replaced(window.get(), &MainWindow::ContentReplaced);
    const std::size_t before = service().Recognitions().size();
    QVERIFY(Drop(*window, {slow_}));
    QVERIFY(window->Busy());
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // The GUI thread goes on: timers fire while the reply is awaited ...
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    QTest::qWait(500);
    QVERIFY(ticks >= 3);
    QVERIFY(window->Busy());
    // ... and a second drop is refused until the first result is shown.
    QVERIFY(!Drop(*window, {one_}));
    QVERIFY(replaced.wait(kWaitMs));
    QCOMPARE(Content(*window), QString("slow line\n"));
    QVERIFY(!window->Busy());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(service().Recognitions().size(), before + 1);
    QVERIFY(Drop(*window, {one_}));
    QTRY_VERIFY_WITH_TIMEOUT(!window->Busy(), kWaitMs);
  }

  void tokenFetchedAgainAfterAFailedStart() {
    service().RefuseTokens(1);
    const int tokensBefore = service().TokenRequests();
    auto window = Open();
    QVERIFY(window);
    QCOMPARE(service().TokenRequests(), tokensBefore + 1);
    QVERIFY(DropAndWait(*window, {two_}));
    QCOMPARE(Content(*window), QString("only line\n"));
    QCOMPARE(service().TokenRequests(), tokensBefore + 2);
  }

  void expiredTokenReplaced() {
    auto window = Open();
    QVERIFY(window);
    QVERIFY(DropAndWait(*window, {one_}));
    service().ExpireTokens();
    const int tokensBefore = service().TokenRequests();
    const std::size_t before = service().Recognitions().size();
    QVERIFY(DropAndWait(*window, {two_}));
    QCOMPARE(Content(*window), QString("only line\n"));
    QCOMPARE(service().TokenRequests(), tokensBefore + 1);
    QCOMPARE(service().Recognitions().size(), before + 2);
  }

  void anErrorReplyIsRepeatedOnce() {
    auto window = Open();
    QVERIFY(window);
    const int tokensBefore = service().TokenRequests();
    const std::size_t before = service().Recognitions().size();
    QVERIFY(DropAndWait(*window, {unknown_}));
    QCOMPARE(Content(*window), QString());
    QCOMPARE(service().TokenRequests(), tokensBefore + 1);
    QCOMPARE(service().Recognitions().size(), before + 2);
  }

  // Last: it ends the service.
  void closingWhileARequestRunsDoesNotWait() {
    const QString verySlow = fixture_->Picture("very-slow.png", {"SLEEP 60000", "never shown"});
    auto window = Open();
    QVERIFY(window);
    QVERIFY(Drop(*window, {verySlow}));
    QVERIFY(window->Busy());
    QTest::qWait(200);
    QElapsedTimer clock;
    clock.start();
    window.reset();
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(sorvanel::RecognitionWorker::AbandonedRunning(), 1);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The service's end answers the request; the abandoned thread then ends by itself
    // (the process must not tear down the web layer under it).
    fixture_->StopService();
    QTRY_COMPARE_WITH_TIMEOUT(sorvanel::RecognitionWorker::AbandonedRunning(), 0, kWaitMs);
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
