// The region capture through the desktop portal, as on Wayland: against a stand-in of
// ours (sorvanel_portal_stand_in) on a private session bus (dbus-daemon), which answers
// Screenshot with a file URI as the portal's documentation describes; on the offscreen
// platform, where the window uses the portal.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/main_window.h"
#include "app/portal_screenshot.h"
#include "app/region_capture.h"
#include "tests/app/window_fixture.h"
#include "tests/support/temporary_folder.h"

using sorvanel::MainWindow;
using sorvanel::PortalScreenshot;
using sorvanel::test::WindowFixture;

// Registering Failure with the meta-type system lets QSignalSpy store Failed's argument in a
// QVariant and lets value<Failure>() read it back.
Q_DECLARE_METATYPE(sorvanel::PortalScreenshot::Failure)

class PortalCaptureTest : public QObject {
  Q_OBJECT

 private:
  static constexpr int kWaitMs = WindowFixture::kWaitMs;
  sorvanel::test::TemporaryFolder folder_;
  // Both child processes live for the whole test case; cleanupTestCase kills them.
  QProcess bus_;
  QProcess portal_;
  QString picture_, modeFile_, log_;
  std::unique_ptr<WindowFixture> fixture_;

  // The portal process reads this file again at each Screenshot call, so a new mode takes effect
  // without a restart. Truncate matters: writing "cancel" over "unreadable" would otherwise leave
  // "cancelable" behind.
  void SetMode(const char* mode) {
    QFile file(modeFile_);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(mode);
  }

  // Gives an empty string before the first call, so counting its lines then gives 0.
  QString Log() const {
    QFile file(log_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  static bool PortalOnTheBus() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
        "org.freedesktop.portal.Desktop");
  }

 private slots:
  void initTestCase() {
    QVERIFY(!folder_.path().empty());
    const QString folder = QString::fromStdString(folder_.path());
    // The window's temporary files go to a runtime folder of the test's own.
    QVERIFY(QDir(folder).mkdir("runtime"));
    // The runtime folder is made owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QVERIFY(QFile::setPermissions(folder + "/runtime",
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", (folder + "/runtime").toUtf8());
    // A private session bus, before anything in this process asks for the bus.
    bus_.start("dbus-daemon",
               {"--session", "--nofork", "--print-address=1", "--address=unix:tmpdir=" + folder});
    // --print-address=1 writes the bus address to standard output. The test waits for that output
    // and takes its first line.
    QVERIFY(bus_.waitForStarted(5000));
    QVERIFY(bus_.waitForReadyRead(5000));
    const QByteArray address = bus_.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    // The space in the name means the path must come through the file URI intact.
    picture_ = folder + "/portal screenshot.png";
    // The 64 by 48 size reappears in the captured image and in the recognised text the window
    // shows.
    QImage shot(64, 48, QImage::Format_RGB32);
    shot.fill(Qt::darkGreen);
    QVERIFY(shot.save(picture_, "PNG"));
    modeFile_ = folder + "/mode";
    log_ = folder + "/portal.log";
    SetMode("success");
    portal_.start(SORVANEL_PORTAL_STAND_IN,
                  {"--picture", picture_, "--mode-file", modeFile_, "--log", log_});
    QVERIFY(portal_.waitForStarted(5000));
    // The bus name is claimed only after the process has started, so the test polls for it.
    QTRY_VERIFY_WITH_TIMEOUT(PortalOnTheBus(), kWaitMs);

    // The fixture is created last, once both environment variables point at the test's own folder
    // and bus.
    fixture_ = std::make_unique<WindowFixture>();
    QVERIFY(fixture_->ok());
  }

  void cleanupTestCase() {
    portal_.kill();
    portal_.waitForFinished(5000);
    bus_.kill();
    bus_.waitForFinished(5000);
  }

  void requestPath() {
    // The sender ":1.42" loses its colon and has its dot replaced by an underscore, giving 1_42 in
    // the handle path.
    QCOMPARE(PortalScreenshot::RequestPath(":1.42", "sorvanel7"),
             QString("/org/freedesktop/portal/desktop/request/1_42/sorvanel7"));
  }

  void answers_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("outcome");  // "captured", "cancelled" or a failure
    QTest::newRow("a file URI") << "success"
                                << "captured";
    QTest::newRow("on a handle of the portal's own") << "elsewhere"
                                                     << "captured";
    QTest::newRow("the user cancels") << "cancel"
                                      << "cancelled";
    QTest::newRow("ended otherwise") << "other"
                                     << "ended";
    QTest::newRow("a file that is not there") << "unreadable"
                                              << "unreadable file";
  }
  void answers() {
    QFETCH(QString, mode);
    QFETCH(QString, outcome);
    SetMode(mode.toUtf8().constData());
    PortalScreenshot portal;
    QSignalSpy captured(&portal, &PortalScreenshot::Captured);
    QSignalSpy cancelled(&portal, &PortalScreenshot::Cancelled);
    QSignalSpy failed(&portal, &PortalScreenshot::Failed);
    // Each call appends one log line, so afterwards there must be exactly one line more than this
    // count.
    const int calls = Log().count('\n');
    portal.Start();
    // Waits for whichever signal comes first, then requires that only one signal came in total.
    QTRY_COMPARE_WITH_TIMEOUT(captured.count() + cancelled.count() + failed.count(), 1, kWaitMs);
    if (outcome == "captured") {
      QCOMPARE(captured.count(), 1);
      QCOMPARE(captured.at(0).at(0).value<QImage>().size(), QSize(64, 48));
    } else if (outcome == "cancelled") {
      QCOMPARE(cancelled.count(), 1);
    } else {
      QCOMPARE(failed.count(), 1);
      // Response 2 maps to kEnded, and a URI naming a missing file maps to kUnreadableFile.
      QCOMPARE(failed.at(0).at(0).value<PortalScreenshot::Failure>(),
               outcome == "ended" ? PortalScreenshot::Failure::kEnded
                                  : PortalScreenshot::Failure::kUnreadableFile);
    }
    // One call, interactive, with a token of ours; the portal's file is left alone.
    const QStringList calls_ = Log().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(calls_.size(), calls + 1);
    QVERIFY2(calls_.back().startsWith("token=sorvanel"), qPrintable(calls_.back()));
    QVERIFY(calls_.back().endsWith("interactive=true modal=true"));
    QVERIFY(QFile::exists(picture_));
  }

  // Ctrl+Shift+A starts a region capture; on the offscreen platform no overlay is used, so the
  // request goes to the portal.
  void theWindowRecognisesTheCapture() {
    SetMode("success");
    auto window = WindowFixture::Open();
    QVERIFY(window);
    QVERIFY(!sorvanel::RegionCapture::UsesOverlay());
    QSignalSpy replaced(window.get(), &MainWindow::ContentReplaced);
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(replaced.wait(kWaitMs));
    QCOMPARE(WindowFixture::Content(*window), QString("png picture 64 x 48\n"));
    const QString runtime = QString::fromStdString(folder_.path()) + "/runtime";
    // After recognition the runtime folder is empty, so whatever the capture put there has been
    // removed.
    QCOMPARE(QDir(runtime).entryList(QDir::Files), QStringList());
    // Cancelled: nothing changes.
    SetMode("cancel");
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    // A cancel brings no signal to wait for, so the test waits a fixed time and then checks that
    // nothing changed.
    QTest::qWait(500);
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(WindowFixture::Content(*window), QString("png picture 64 x 48\n"));
  }

  // Last: it stops the stand-in.
  void noPortalAnswers() {
    // Once the process is killed, its bus name disappears only after a delay, so the test polls
    // before opening the window.
    portal_.kill();
    QVERIFY(portal_.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!PortalOnTheBus(), kWaitMs);
    auto window = WindowFixture::Open();
    QVERIFY(window);
    QSignalSpy replaced(window.get(), &MainWindow::ContentReplaced);
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    // Even with no answer the window replaces its content: the box is left empty, and the
    // placeholder explains the failure and names the missing bus service.
    QTRY_COMPARE_WITH_TIMEOUT(replaced.count(), 1, kWaitMs);
    QCOMPARE(WindowFixture::Content(*window), QString());
    const QString placeholder = WindowFixture::Placeholder(*window);
    QVERIFY2(placeholder.startsWith(
                 "No region could be captured: no screenshot portal answers on the desktop bus ("),
             qPrintable(placeholder));
    QVERIFY2(placeholder.contains("org.freedesktop.portal.Desktop"), qPrintable(placeholder));
  }
};

QTEST_MAIN(PortalCaptureTest)
#include "portal_capture_test.moc"
