// Test support for the window's tests on the offscreen platform: the loopback
// recognition service with the client pointed at it, pictures in a temporary folder,
// windows whose start-up token fetch has ended, drops as the platform delivers them,
// and the edit box and its placeholder read through Qt's object tree.
#ifndef SORVANEL_TESTS_APP_WINDOW_FIXTURE_H_
#define SORVANEL_TESTS_APP_WINDOW_FIXTURE_H_

#include <QCoreApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "client/service_keys.h"
#include "tests/support/ocr_test_service.h"
#include "tests/support/service_config_scope.h"
#include "tests/support/temporary_folder.h"

namespace sorvanel::test {

class WindowFixture {
 public:
  static constexpr int kWaitMs = 15000;

  WindowFixture()
      : service_(std::make_unique<OcrTestService>()),
        config_(std::make_unique<ServiceConfigScope>(service_->host(), service_->caFile())) {}

  bool ok() const { return service_->ok() && !files_.path().empty(); }
  OcrTestService& service() { return *service_; }
  // Stops the service for good (the client keeps pointing at its port).
  void StopService() { service_->Stop(); }
  const TemporaryFolder& files() const { return files_; }

  // A picture the window takes for one (a PNG signature) whose lines the service reads.
  QString Picture(const std::string& name, const std::vector<std::string>& lines) const {
    return QString::fromStdString(files_.Write(name, OcrTestService::PictureBytes(lines)));
  }
  QString File(const std::string& name, const std::string& bytes) const {
    return QString::fromStdString(files_.Write(name, bytes));
  }

  // A window whose start-up token fetch has ended, with the build's keys or others.
  static std::unique_ptr<MainWindow> Open(const Text& apiKey = ApiKey,
                                          const Text& secretKey = SecretKey) {
    auto window =
        std::make_unique<MainWindow>(std::make_shared<AccessTokenKeeper>(apiKey, secretKey));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    if (!QTest::qWaitFor([&] { return !window->Busy(); }, kWaitMs)) return nullptr;
    return window;
  }

  // A drag of `paths` over the edit box, dropped there, as the platform delivers it to
  // the window; returns whether the drop was accepted.
  static bool Drop(MainWindow& window, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    constexpr Qt::DropActions kAll = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const QPoint overBox = MainWindow::kEditBoxRect.center();
    QWindow* native = window.windowHandle();
    QDragEnterEvent enter(overBox, kAll, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(native, &enter);
    QDropEvent drop(overBox, kAll, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(native, &drop);
    return enter.isAccepted() && drop.isAccepted();
  }

  static bool DropAndWait(MainWindow& window, const QStringList& paths) {
    QSignalSpy replaced(&window, &MainWindow::ContentReplaced);
    return Drop(window, paths) && replaced.wait(kWaitMs);
  }

  // The edit box as the object tree holds it, its content and its placeholder.
  static QPlainTextEdit* Box(const MainWindow& window) {
    return window.findChild<QPlainTextEdit*>(QString::fromUtf8("编辑框2"));
  }
  static QString Content(const MainWindow& window) { return Box(window)->toPlainText(); }
  static QString Placeholder(const MainWindow& window) { return Box(window)->placeholderText(); }

 private:
  std::unique_ptr<OcrTestService> service_;
  std::unique_ptr<ServiceConfigScope> config_;
  TemporaryFolder files_;
};

}  // namespace sorvanel::test

#endif  // SORVANEL_TESTS_APP_WINDOW_FIXTURE_H_
