// The window end to end (tests/app/e2e_support.h): what it tells when no text comes
// (its placeholder, grey and no content), undo, what a drag may hold (a text file is
// refused, a folder read in name order), every file name, pictures on its command
// line, Ctrl+V of image data and of a copied file (xclip), and a region capture over
// a picture on the screen, driven by xdotool.
#include <unistd.h>

#include <QImage>
#include <QUrl>
#include <filesystem>
#include <thread>

#include "tests/app/e2e_support.h"
#include "tests/support/test_server.h"

namespace sorvanel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class WaysInEndToEnd : public WindowEndToEnd {
 protected:
  static void SetUpTestSuite() {
    StartSuite(Display::Options{});
    one_ = WritePicture("one.png", {"first line", "second line"});
    two_ = WritePicture("two.png", {"only line"});
    noText_ = WritePicture("notext.png", {"NOTEXT"});
    error_ = WritePicture("error.png", {"ERROR 1009 the service is busy: try again shortly"});
  }

  // Whether two screenshots differ in any pixel.
  bool Differ(const std::string& a, const std::string& b) const {
    const ToolResult difference = Tool({"convert", a, b, "-compose", "difference", "-composite",
                                        "-format", "%[fx:maxima]", "info:"});
    return difference.ok && difference.output != "0";
  }

  // Puts the file's bytes on the clipboard as `type` (xclip serves them while the test
  // goes on), presses Ctrl+V in the box and waits for `expected` there.
  std::string Paste(const std::string& type, const std::string& file, const std::string& expected) {
    Child xclip({"xclip", "-quiet", "-selection", "clipboard", "-t", type, "-i", file}, Env());
    std::this_thread::sleep_for(300ms);
    ClickBox();
    Xdo({"key", "ctrl+v"});
    return WaitForContent(expected);
  }

  // Drags `picture` onto the window and waits until the box no longer looks like
  // `before` (a screenshot); returns the new screenshot.
  std::string DragAndWaitForChange(const std::string& picture, const std::string& before,
                                   const std::string& name) {
    StartSource({"--files", picture});
    EXPECT_EQ(Drag(""), "copy");
    const auto end = Clock::now() + 15s;
    std::string shot;
    do {
      std::this_thread::sleep_for(200ms);
      shot = BoxShot(name);
    } while (!Differ(shot, before) && Clock::now() < end);
    return shot;
  }

  static inline std::string one_, two_, noText_, error_;
};

TEST_F(WaysInEndToEnd, EachOutcomeIsToldInThePlaceholder) {
  StartWindow();
  const std::string start = BoxShot("start");
  EXPECT_TRUE(ShowsPlaceholderOnly(start));
  const std::string noText = DragAndWaitForChange(noText_, start, "notext");
  EXPECT_TRUE(Differ(noText, start));
  EXPECT_EQ(Content(), "");
  EXPECT_TRUE(ShowsPlaceholderOnly(noText));
  const std::string error = DragAndWaitForChange(error_, noText, "error");
  EXPECT_TRUE(Differ(error, noText));
  EXPECT_EQ(Content(), "");
  EXPECT_TRUE(ShowsPlaceholderOnly(error));
  EXPECT_EQ(WindowName(windowId_), "Sorvanel");
}

TEST_F(WaysInEndToEnd, KeysRefusedAndNoServiceAreToldToo) {
  StartWindow({}, {"SORVANEL_API_KEY=OtherApiKey0000000000001"});
  const std::string start = BoxShot("start");
  const std::string refused = DragAndWaitForChange(one_, start, "refused");
  EXPECT_TRUE(Differ(refused, start));
  EXPECT_EQ(Content(), "");
  EXPECT_TRUE(ShowsPlaceholderOnly(refused));
  window_.reset();
  // Nothing listens where the window looks for its service.
  const std::string nowhere = "127.0.0.1:" + std::to_string(UnusedLoopbackPort());
  StartWindow({}, {"SORVANEL_SERVICE_HOST=" + nowhere}, false);
  std::this_thread::sleep_for(1s);
  const std::string unreachable = DragAndWaitForChange(one_, start, "unreachable");
  EXPECT_EQ(Content(), "");
  EXPECT_TRUE(ShowsPlaceholderOnly(unreachable));
  EXPECT_TRUE(Differ(refused, unreachable));
}

TEST_F(WaysInEndToEnd, CtrlZBringsBackTypedText) {
  StartWindow();
  ClickBox();
  Xdo({"type", "typed by hand"});
  StartSource({"--files", one_});
  EXPECT_EQ(Drag(""), "copy");
  EXPECT_EQ(WaitForContent("first line\nsecond line\n"), "first line\nsecond line\n");
  ClickBox();
  Xdo({"key", "ctrl+z"});
  EXPECT_EQ(Content(), "typed by hand");
}

TEST_F(WaysInEndToEnd, TextFilesAreRefusedFoldersReadInNameOrder) {
  const std::string notes = files_->Write("notes.txt", "just words\n");
  WritePicture("scans/page10.png", {"page ten"});
  WritePicture("scans/page2.png", {"page two"});
  files_->Write("scans/notes.txt", "just words\n");
  StartWindow();
  const std::size_t before = service_->Recognitions().size();
  StartSource({"--files", notes});
  EXPECT_EQ(Drag(""), "none");
  EXPECT_EQ(service_->Recognitions().size(), before);
  StartSource({"--files", files_->path() + "/scans"});
  EXPECT_EQ(Drag(""), "copy");
  EXPECT_EQ(WaitForContent("page two\n\npage ten\n"), "page two\n\npage ten\n");
}

TEST_F(WaysInEndToEnd, EveryFileName) {
  const std::string facade = WritePicture("façade.png", {"facade"});
  const std::string strasse = WritePicture("Straße.png", {"strasse"});
  const std::string receipt = WritePicture("영수증.png", {"receipt"});
  const std::string emoji = WritePicture("shot 😀.png", {"emoji"});
  StartWindow();
  StartSource({"--files", facade, strasse, receipt, emoji});
  EXPECT_EQ(Drag(""), "copy");
  const std::string expected = "facade\n\nstrasse\n\nreceipt\n\nemoji\n";
  EXPECT_EQ(WaitForContent(expected), expected);
}

TEST_F(WaysInEndToEnd, PicturesOnTheCommandLine) {
  // As a file manager's "Open with" passes them: a path, or a file URI.
  const std::string uri =
      QUrl::fromLocalFile(QString::fromStdString(two_)).toString().toStdString();
  StartWindow({one_, uri});
  const std::string expected = "first line\nsecond line\n\nonly line\n";
  EXPECT_EQ(WaitForContent(expected), expected);
}

TEST_F(WaysInEndToEnd, PasteImageDataAndACopiedFile) {
  const std::string png = files_->path() + "/clip.png";
  QImage clip(120, 60, QImage::Format_RGB32);
  clip.fill(Qt::darkYellow);
  ASSERT_TRUE(clip.save(QString::fromStdString(png), "PNG"));
  StartWindow();
  EXPECT_EQ(Paste("image/png", png, "png picture 120 x 60\n"), "png picture 120 x 60\n");
  // The temporary file went with the request.
  for (const auto& entry : std::filesystem::directory_iterator(runtimeDir_))
    EXPECT_EQ(entry.path().filename().string().rfind("sorvanel-", 0), std::string::npos);
  const std::string uris = files_->Write(
      "uris", QUrl::fromLocalFile(QString::fromStdString(one_)).toString().toStdString() + "\r\n");
  EXPECT_EQ(Paste("text/uri-list", uris, "first line\nsecond line\n"), "first line\nsecond line\n");
}

TEST_F(WaysInEndToEnd, RegionCaptureOverAPictureOnTheScreen) {
  // A picture with a colour of its own in every pixel, shown 1:1 at (20, 20).
  QImage picture(240, 120, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x, y * 2, 255 - x));
  }
  const std::string shown = files_->path() + "/shown.png";
  ASSERT_TRUE(picture.save(QString::fromStdString(shown), "PNG"));
  StartSource({"--picture", shown});
  StartWindow();
  const std::size_t before = service_->Recognitions().size();
  ClickBox();
  Xdo({"key", "ctrl+shift+a"});
  std::this_thread::sleep_for(800ms);  // the window steps aside, the overlay shows
  Xdo({"mousemove", "40", "50", "mousedown", "1"});
  Xdo({"mousemove", "90", "80"});
  Xdo({"mousemove", "139", "99"});
  Xdo({"mouseup", "1"});
  EXPECT_EQ(WaitForContent("png picture 100 x 50\n"), "png picture 100 x 50\n");
  // What went to the service is that part of the screen, pixel for pixel.
  const std::vector<RecordedRequest> sent = service_->Recognitions();
  ASSERT_EQ(sent.size(), before + 1);
  const std::string bytes = OcrTestService::PictureOf(sent.back());
  const QImage captured = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                           static_cast<int>(bytes.size()));
  EXPECT_EQ(captured.convertToFormat(QImage::Format_RGB32), picture.copy(20, 30, 100, 50));
  // Esc leaves everything as it was.
  ClickBox();
  Xdo({"key", "ctrl+shift+a"});
  std::this_thread::sleep_for(800ms);
  Xdo({"key", "Escape"});
  EXPECT_FALSE(FindWindow("^Sorvanel$").empty());
  EXPECT_EQ(Content(), "png picture 100 x 50\n");
  EXPECT_EQ(service_->Recognitions().size(), before + 1);
}

}  // namespace
}  // namespace sorvanel::test
