// The window that finds no service on this machine starts the local one itself: the
// placeholder says so while the models load, the start-up token is fetched from the
// started service, and a dropped picture is read by it. A start that fails is told in
// the placeholder with the log to look at. On the offscreen platform, with the real
// sorvanel-service on a free port.
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

#include "app/local_service_starter.h"
#include "app/main_window.h"
#include "app/window_texts.h"
#include "client/service_keys.h"
#include "tests/app/window_fixture.h"
#include "tests/picture/test_pictures.h"
#include "tests/support/test_server.h"

using sorvanel::AccessTokenKeeper;
using sorvanel::LocalServiceStarter;
using sorvanel::MainWindow;
using sorvanel::WindowTexts;
using sorvanel::test::ServiceConfigScope;
using sorvanel::test::TemporaryFolder;
using sorvanel::test::WindowFixture;

class WindowServiceStartTest : public QObject {
  Q_OBJECT

 private:
  static constexpr int kLoadMs = 60000;

  std::unique_ptr<MainWindow> Open(std::shared_ptr<LocalServiceStarter> starter) {
    auto window = std::make_unique<MainWindow>(
        std::make_shared<AccessTokenKeeper>(sorvanel::ApiKey, sorvanel::SecretKey),
        std::move(starter));
    window->show();
    return window;
  }

 private slots:
  void startsTheServiceAndSaysSoWhileItLoads() {
    const TemporaryFolder folder;
    const std::string state = folder.path() + "/state";
    const int port = sorvanel::test::UnusedLoopbackPort();
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // The certificate the service makes at its start is the one the window trusts.
    const ServiceConfigScope config(host, state + "/cert.pem");
    LocalServiceStarter::Settings settings;
    settings.program = SORVANEL_SERVICE_PROGRAM;
    settings.address = "127.0.0.1";
    settings.port = port;
    settings.arguments = {"--listen",    QString::fromStdString(host),
                          "--state-dir", QString::fromStdString(state),
                          "--idle-exit", "3"};
    settings.logFile = QString::fromStdString(state + "/service.log");
    auto window = Open(std::make_shared<LocalServiceStarter>(settings));
    QVERIFY(QTest::qWaitFor(
        [&] { return WindowFixture::Placeholder(*window) == WindowTexts::StartingService(); },
        WindowFixture::kWaitMs));
    QVERIFY(window->Busy());
    QVERIFY(QTest::qWaitFor([&] { return !window->Busy(); }, kLoadMs));
    QCOMPARE(WindowFixture::Placeholder(*window), WindowTexts::StartHint());

    const std::string picture = folder.path() + "/started.png";
    QVERIFY(sorvanel::test::RenderText("Started by the window", picture, 28));
    QSignalSpy replaced(window.get(), &MainWindow::ContentReplaced);
    QVERIFY(WindowFixture::Drop(*window, {QString::fromStdString(picture)}));
    QVERIFY(replaced.wait(kLoadMs));
    QCOMPARE(WindowFixture::Content(*window).trimmed(), QString("Started by the window"));

    // The service goes by itself after its idle time; the test waits for that, so
    // that it leaves nothing running.
    window.reset();
    QVERIFY(QTest::qWaitFor([&] { return !sorvanel::test::LoopbackAccepts(port); }, kLoadMs));
  }

  void saysWhenTheServiceDidNotStart() {
    const TemporaryFolder folder;
    const int port = sorvanel::test::UnusedLoopbackPort();
    const ServiceConfigScope config("127.0.0.1:" + std::to_string(port), "");
    LocalServiceStarter::Settings settings;
    settings.program = "/bin/false";  // as a service without its models ends at once
    settings.address = "127.0.0.1";
    settings.port = port;
    settings.logFile = QString::fromStdString(folder.path() + "/state/service.log");
    auto window = Open(std::make_shared<LocalServiceStarter>(settings));
    QVERIFY(QTest::qWaitFor([&] { return !window->Busy(); }, kLoadMs));
    QCOMPARE(WindowFixture::Placeholder(*window),
             WindowTexts::ServiceDidNotStart(settings.logFile));
  }
};

QTEST_MAIN(WindowServiceStartTest)
#include "window_service_start_test.moc"
