// What the window tells after a recognition, on the offscreen platform against the
// loopback service: the placeholder of every outcome (read through the object tree),
// the caption while pictures are under way, undo of a replacement, folders and mixed
// drops, every file name, pictures given on the command line, and the Chinese texts.
#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/main_window.h"
#include "app/translation.h"
#include "app/window_texts.h"
#include "tests/app/window_fixture.h"
#include "tests/support/service_config_scope.h"
#include "tests/support/test_server.h"

using sorvanel::MainWindow;
using sorvanel::WindowTexts;
using sorvanel::test::WindowFixture;

// Qt Test runs initTestCase first and then each private slot as one test, in declaration order.
// The fixture, and with it the loopback service and the picture files, is built once and shared by
// every test here.
class WindowOutcomesTest : public QObject {
  Q_OBJECT

 private:
  // This is the fixture's timeout, so the waits here and the waits inside the fixture's helpers
  // give up after the same time.
  static constexpr int kWaitMs = WindowFixture::kWaitMs;
  std::unique_ptr<WindowFixture> fixture_;
  // These are the paths of the pictures written once in initTestCase and reused by several tests.
  // slow_, with its SLEEP line, is the picture that the caption test catches while it is still
  // under way.
  QString text_, noText_, notPicture_, slow_;

  // This is the host the client was pointed at. The keys-refused and bad-reply placeholders quote
  // it.
  QString Host() const { return QString::fromStdString(fixture_->service().host()); }

  // Drops `paths` on a fresh window and gives back the window once its box is set.
  std::unique_ptr<MainWindow> OpenAndDrop(const QStringList& paths) {
    // The result is null if the start-up token fetch never ended, if the drop was refused, or if
    // no ContentReplaced came within the wait. Every caller QVERIFYs the pointer.
    auto window = WindowFixture::Open();
    if (!window || !WindowFixture::DropAndWait(*window, paths)) return nullptr;
    return window;
  }

 private slots:
  void initTestCase() {
    fixture_ = std::make_unique<WindowFixture>();
    // Every later test needs both the running service and the temporary folder, so the run stops
    // here if either is missing.
    QVERIFY(fixture_->ok());
    text_ = fixture_->Picture("text.png", {"some text"});
    noText_ = fixture_->Picture("notext.png", {"NOTEXT"});
    // This file has no PNG signature, so the window does not take it for a picture.
    notPicture_ = fixture_->File("notes.txt", "just words, no picture\n");
    slow_ = fixture_->Picture("slow.png", {"SLEEP 600", "slow text"});
  }

  void startHint() {
    // A fresh window has empty content and shows the start hint as its placeholder. The hint names
    // both shortcuts it offers.
    auto window = WindowFixture::Open();
    QVERIFY(window);
    QCOMPARE(WindowFixture::Content(*window), QString());
    QCOMPARE(WindowFixture::Placeholder(*window), WindowTexts::StartHint());
    QVERIFY(WindowTexts::StartHint().contains("Ctrl+V"));
    QVERIFY(WindowTexts::StartHint().contains("Ctrl+Shift+A"));
  }

  void placeholderOfEachOutcome_data() {
    // In the expected placeholders, %1 stands for the picture's file name and %2 for the service
    // host. The test fills both in, so the rows stay independent of the temporary folder and the
    // port.
    QTest::addColumn<QStringList>("lines");  // the picture's lines as the service reads them
    QTest::addColumn<QString>("placeholder");
    const auto row = [](const char* name, const QStringList& lines, const QString& placeholder) {
      QTest::newRow(name) << lines << placeholder;
    };
    row("no text", {"NOTEXT"}, "No text found in %1.");
    row("the service reads no such picture (1007)", {"ERROR 1007 not a JPEG, PNG"},
        "%1 is not a picture this service reads (PNG, JPEG, BMP, GIF, TIFF or WebP).");
    row("too large or too small (1008)", {"ERROR 1008 picture too large or too small"},
        "%1 is too large or too small: pictures of at most 10 MB, with sides of 15 to 8192 "
        "pixels and at most 40 megapixels.");
    // This row expects the same text as the 1008 row, because ReadOutcome maps both 1005 and 1008
    // to kSizeLimits.
    row("a body over the limit (1005)", {"ERROR 1005 the request body is larger than 16 MB"},
        "%1 is too large or too small: pictures of at most 10 MB, with sides of 15 to 8192 "
        "pixels and at most 40 megapixels.");
    // For a code without a text of its own, the placeholder shows the number and the service's own
    // message.
    row("the service busy (1009)", {"ERROR 1009 the service is busy: try again shortly"},
        "The service replied to %1 with error 1009: the service is busy: try again shortly");
    row("another service's error", {"ERROR 216201 image format error"},
        "The service replied to %1 with error 216201: image format error");
    row("a reply that is not JSON", {"NOTJSON"}, "The service at %2 sent no usable reply for %1.");
  }
  void placeholderOfEachOutcome() {
    QFETCH(QStringList, lines);
    QFETCH(QString, placeholder);
    std::vector<std::string> pictureLines;
    for (const QString& line : lines) pictureLines.push_back(line.toStdString());
    // Every row rewrites the same file name, so %1 is always outcome.png.
    const QString picture = fixture_->Picture("outcome.png", pictureLines);
    auto window = WindowFixture::Open();
    QVERIFY(window);
    // Text is typed before the drop so the test can show that a failed recognition still empties
    // the box instead of keeping what it held.
    QTest::keyClicks(WindowFixture::Box(*window), "typed");
    QVERIFY(WindowFixture::DropAndWait(*window, {picture}));
    // The box is empty; the placeholder, grey and no content, says why.
    QCOMPARE(WindowFixture::Content(*window), QString());
    QCOMPARE(WindowFixture::Placeholder(*window),
             QString(placeholder).replace("%1", "outcome.png").replace("%2", Host()));
    // Once the recognition has ended, the caption goes back to the bare name, with no
    // "recognising" part.
    QCOMPARE(window->windowTitle(), QString("Sorvanel"));
  }

  void placeholderIsNoContent() {
    // The placeholder is not content: select-all and copy leave the clipboard as it was and select
    // nothing.
    auto window = OpenAndDrop({noText_});
    QVERIFY(window);
    QGuiApplication::clipboard()->setText("before");
    WindowFixture::Box(*window)->selectAll();
    WindowFixture::Box(*window)->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    QVERIFY(WindowFixture::Box(*window)->textCursor().selectedText().isEmpty());
  }

  void serviceUnreachable() {
    // Nothing listens at the port: the local service is not running.
    const std::string host = "127.0.0.1:" + std::to_string(sorvanel::test::UnusedLoopbackPort());
    // The scope is created before the window, so the window's token fetch and its requests go to
    // the dead port.
    const sorvanel::test::ServiceConfigScope nowhere(host, fixture_->service().caFile());
    // Two pictures are dropped, yet the next check expects a single line. Being unreachable is
    // told once, not once per picture.
    auto window = OpenAndDrop({text_, noText_});
    QVERIFY(window);
    QCOMPARE(WindowFixture::Content(*window), QString());
    // Told once for both pictures, with how to start the local service.
    QCOMPARE(WindowFixture::Placeholder(*window),
             QString("The service could not be reached at %1: connection refused. Start the "
                     "local service with sorvanel-service (or bash scripts/run.sh), then try "
                     "again.")
                 .arg(QString::fromStdString(host)));
  }

  void keysRefused() {
    // Keys that the service does not know, as SORVANEL_API_KEY would give them.
    auto window = WindowFixture::Open(sorvanel::Text("OtherApiKey0000000000001"),
                                      sorvanel::Text("OtherSecretKey00000000000000001"));
    QVERIFY(window);
    QVERIFY(WindowFixture::DropAndWait(*window, {text_}));
    QCOMPARE(WindowFixture::Content(*window), QString());
    QCOMPARE(WindowFixture::Placeholder(*window),
             QString("The service at %1 refused the keys. Set SORVANEL_API_KEY and "
                     "SORVANEL_SECRET_KEY to keys it accepts.")
                 .arg(Host()));
  }

  void severalFailuresOneLineEach() {
    // When any picture yields text, the box shows only that text and the placeholder goes back to
    // the start hint. The no-text picture and the file that is not a picture are then reported
    // nowhere.
    auto window = OpenAndDrop({noText_, notPicture_, text_});
    QVERIFY(window);
    // Text came back: the file that is no picture is named nowhere.
    QCOMPARE(WindowFixture::Content(*window), QString("some text\n"));
    QCOMPARE(WindowFixture::Placeholder(*window), WindowTexts::StartHint());
    // The service's request count is taken before the drop, to show that the file that is not a
    // picture causes no request.
    const std::size_t before = fixture_->service().Recognitions().size();
    // In a drop where nothing yields text, each failure gets its own line, in the order the files
    // were dropped.
    QVERIFY(WindowFixture::DropAndWait(*window, {notPicture_, noText_}));
    QCOMPARE(WindowFixture::Content(*window), QString());
    QCOMPARE(WindowFixture::Placeholder(*window),
             QString("notes.txt is not a picture this service reads (PNG, JPEG, BMP, GIF, TIFF "
                     "or WebP).\nNo text found in notext.png."));
    // The file that is no picture was never sent.
    QCOMPARE(fixture_->service().Recognitions().size(), before + 1);
  }

  void captionNamesThePictureUnderWay() {
    // The second picture is slow too, so the "2 of 2" caption lasts long enough to be seen.
    const QString second = fixture_->Picture("second.png", {"SLEEP 600", "second text"});
    auto window = WindowFixture::Open();
    QVERIFY(window);
    // The spy is made before Drop, so a ContentReplaced emitted during the recognitions is not
    // missed.
    QSignalSpy replaced(window.get(), &MainWindow::ContentReplaced);
    // Drop is used instead of DropAndWait so the test can poll the caption while the pictures are
    // still under way.
    QVERIFY(WindowFixture::Drop(*window, {slow_, second}));
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(),
                              QString("Sorvanel — recognising slow.png (1 of 2)"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(),
                              QString("Sorvanel — recognising second.png (2 of 2)"), kWaitMs);
    QVERIFY(replaced.wait(kWaitMs));
    QCOMPARE(window->windowTitle(), QString("Sorvanel"));
    // One replacement holds both pictures: each picture's lines end in a newline, and a blank line
    // separates one picture from the next.
    QCOMPARE(WindowFixture::Content(*window), QString("slow text\n\nsecond text\n"));
    // One picture: no count.
    QVERIFY(WindowFixture::Drop(*window, {slow_}));
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("Sorvanel — recognising slow.png"),
                              kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("Sorvanel"), kWaitMs);
  }

  void undoBringsBackWhatTheBoxHeld() {
    auto window = WindowFixture::Open();
    QVERIFY(window);
    QPlainTextEdit* box = WindowFixture::Box(*window);
    box->setFocus();
    QTest::keyClicks(box, "typed by hand");
    QVERIFY(WindowFixture::DropAndWait(*window, {text_}));
    QCOMPARE(WindowFixture::Content(*window), QString("some text\n"));
    QVERIFY(WindowFixture::DropAndWait(*window, {noText_}));
    QCOMPARE(WindowFixture::Content(*window), QString());
    // Each replacement is one step back, typed text included, and one step forward.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(WindowFixture::Content(*window), QString("some text\n"));
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(WindowFixture::Content(*window), QString("typed by hand"));
    // Ctrl+Shift+Z redoes the last step that was undone.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(WindowFixture::Content(*window), QString("some text\n"));
  }

  void foldersGiveTheirPicturesInNameOrder() {
    const sorvanel::test::TemporaryFolder& files = fixture_->files();
    using sorvanel::test::OcrTestService;
    files.Write("scans/page10.png", OcrTestService::PictureBytes({"page ten"}));
    files.Write("scans/page2.png", OcrTestService::PictureBytes({"page two"}));
    files.Write("scans/Page3.png", OcrTestService::PictureBytes({"page three"}));
    files.Write("scans/notes.txt", "not a picture");
    files.Write("scans/deeper/inner.png", OcrTestService::PictureBytes({"not read"}));
    files.Write("empty/notes.txt", "not a picture");
    const QString scans = QString::fromStdString(files.path() + "/scans");
    const QString empty = QString::fromStdString(files.path() + "/empty");
    auto window = OpenAndDrop({scans});
    QVERIFY(window);
    // The expected order is page2, then Page3, then page10. So numbers compare by value and letter
    // case does not change the order. inner.png is missing from the result: only the folder's own
    // files are read, not its subfolders. notes.txt is skipped without a line of its own.
    QCOMPARE(WindowFixture::Content(*window), QString("page two\n\npage three\n\npage ten\n"));
    // A folder without pictures is accepted, and told.
    QVERIFY(WindowFixture::DropAndWait(*window, {empty}));
    QCOMPARE(WindowFixture::Content(*window), QString());
    QCOMPARE(WindowFixture::Placeholder(*window), QString("No pictures in the folder empty."));
    // A drag of files none of which is a picture or a folder is refused before the drop.
    QVERIFY(!WindowFixture::Drop(*window, {notPicture_}));
    QVERIFY(!window->Busy());
  }

  void everyFileName() {
    auto window = WindowFixture::Open();
    QVERIFY(window);
    QStringList pictures;
    // The names use accents, ß, Hangul, a space and an emoji. Each picture's line carries its
    // index in the list: with four pictures the lines are "read 0" to "read 3". The expected
    // content therefore proves that every name was read, in drop order.
    for (const char* name : {"façade.png", "Straße.png", "영수증.png", "shot 😀.png"})
      pictures.append(
          fixture_->Picture(name, {std::string("read ") + std::to_string(pictures.size())}));
    QVERIFY(WindowFixture::DropAndWait(*window, pictures));
    QCOMPARE(WindowFixture::Content(*window), QString("read 0\n\nread 1\n\nread 2\n\nread 3\n"));
  }

  void picturesOfTheCommandLine() {
    // Given before the start-up token fetch has ended: recognised after it.
    auto window = std::make_unique<MainWindow>(
        std::make_shared<sorvanel::AccessTokenKeeper>(sorvanel::ApiKey, sorvanel::SecretKey));
    QSignalSpy replaced(window.get(), &MainWindow::ContentReplaced);
    // Right after construction the token fetch is still running, so the window is busy. The
    // pictures given now must wait for the fetch to end.
    QVERIFY(window->Busy());
    window->OpenPictures({text_});
    window->show();
    QVERIFY(replaced.wait(kWaitMs));
    QCOMPARE(WindowFixture::Content(*window), QString("some text\n"));
    // A missing file alone says so.
    const QString missing = QString::fromStdString(fixture_->files().path() + "/gone.png");
    // A file that does not exist yields no request. The placeholder names the file and gives the
    // system's reason.
    window->OpenPictures({missing});
    QTRY_VERIFY_WITH_TIMEOUT(!window->Busy(), kWaitMs);
    QCOMPARE(WindowFixture::Placeholder(*window),
             QString("gone.png could not be read: No such file or directory."));
  }

  void chineseTexts() {
    // This returns true because a translation for Chinese in China is found and installed. From
    // then on, both the start hint and the outcome lines are in Chinese.
    QVERIFY(sorvanel::InstallTranslation(QLocale(QLocale::Chinese, QLocale::China)));
    auto window = WindowFixture::Open();
    QVERIFY(window);
    QCOMPARE(WindowFixture::Placeholder(*window),
             QString("把图片拖到这里，或用 Ctrl+V 粘贴图片，或用 Ctrl+Shift+A 截取屏幕区域。"
                     "识别出的文字会显示在这里。"));
    QVERIFY(WindowFixture::DropAndWait(*window, {noText_}));
    QCOMPARE(WindowFixture::Placeholder(*window), QString("notext.png 中没有找到文字。"));
    // Qt's own entries of the box's menu too, where the system has Qt's translations.
    const std::unique_ptr<QMenu> menu(WindowFixture::Box(*window)->createStandardContextMenu());
    QStringList entries;
    for (const QAction* action : menu->actions()) entries.append(action->text());
    // The message of a failure lists every entry, so a system without Qt's Chinese translations
    // shows what it had instead.
    QVERIFY2(entries.join('|').contains(QString("粘贴")), qPrintable(entries.join('|')));
    // A locale without a translation gives English back.
    QVERIFY(!sorvanel::InstallTranslation(QLocale(QLocale::English, QLocale::UnitedStates)));
    // A default outcome with only a name set reads as the no-text line. The English check relies
    // on that.
    sorvanel::RecognitionOutcome noText;
    noText.name = "a.png";
    QCOMPARE(WindowTexts::OutcomeLine(noText, QString()), QString("No text found in a.png."));
  }
};

// QTEST_MAIN builds the QApplication and runs the slots. The .moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WindowOutcomesTest)
#include "window_outcomes_test.moc"
