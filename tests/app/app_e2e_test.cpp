// The window end to end, as a person uses it (tests/app/e2e_support.h): drops and their
// effects, several files, a Chinese file name, the token, a slow reply, and closing.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "tests/app/e2e_support.h"

namespace sorvanel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class DropEndToEnd : public WindowEndToEnd {
 protected:
  static void SetUpTestSuite() {
    StartSuite(Display::Options{});
    one_ = WritePicture("one.png", {"first line", "second line"});
    two_ = WritePicture("two.png", {"only line"});
    invoice_ = WritePicture("发票.png", {"增值税普通发票", "发票号码 12345678",
                                         "开票日期 2026年12月11日", "合计 ￥128.00"});
    slow_ = WritePicture("slow.png", {"SLEEP 3000", "slow line"});
    verySlow_ = WritePicture("very-slow.png", {"SLEEP 60000", "never shown"});
  }

  static inline std::string one_, two_, invoice_, slow_, verySlow_;
};

TEST_F(DropEndToEnd, PicturesReplaceTheContentAndTypedTextIsLost) {
  StartWindow();
  StartSource({"--files", one_});
  EXPECT_EQ(Drag(""), "copy");
  EXPECT_EQ(WaitForContent("first line\nsecond line\n"), "first line\nsecond line\n");
  // Content() left everything selected: click to put the caret back, then type at the end.
  Xdo({"mousemove", std::to_string(boxX_), std::to_string(boxY_), "click", "1"});
  Xdo({"key", "ctrl+End"});
  Xdo({"type", "typed by hand"});
  EXPECT_EQ(Content(), "first line\nsecond line\ntyped by hand");
  StartSource({"--files", two_});
  EXPECT_EQ(Drag(""), "copy");
  EXPECT_EQ(WaitForContent("only line\n"), "only line\n");
}

TEST_F(DropEndToEnd, KeysDecideTheEffect) {
  StartWindow();
  StartSource({"--files", one_});
  // Each delivered drop makes one recognition; the refused one makes none.
  const struct {
    const char* keys;
    const char* effect;
  } rows[] = {{"", "copy"}, {"ctrl", "copy"}, {"shift", "move"}, {"ctrl+shift", "none"}};
  for (const auto& row : rows) {
    const std::size_t before = service_->Recognitions().size();
    EXPECT_EQ(Drag(row.keys), row.effect) << "keys: " << row.keys;
    const bool delivered = std::string(row.effect) != "none";
    const auto end = Clock::now() + 10s;
    while (delivered && service_->Recognitions().size() == before && Clock::now() < end)
      std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(service_->Recognitions().size(), before + (delivered ? 1 : 0)) << row.keys;
  }
}

TEST_F(DropEndToEnd, SourceWithoutCopyIsOfferedMove) {
  StartWindow();
  StartSource({"--actions", "move,link", "--files", two_});
  EXPECT_EQ(Drag(""), "move");
  EXPECT_EQ(WaitForContent("only line\n"), "only line\n");
}

TEST_F(DropEndToEnd, TextAndLinkDragsAreRefused) {
  StartWindow();
  const std::size_t before = service_->Recognitions().size();
  StartSource({"--text", "some selected words"});
  EXPECT_EQ(Drag(""), "none");
  StartSource({"--url", "https://127.0.0.1/picture.png"});
  EXPECT_EQ(Drag(""), "none");
  EXPECT_EQ(service_->Recognitions().size(), before);
  EXPECT_EQ(Content(), "");
}

TEST_F(DropEndToEnd, TwoFilesInTheirOrder) {
  StartWindow();
  StartSource({"--files", two_, one_});
  EXPECT_EQ(Drag(""), "copy");
  // One empty line between two pictures' texts.
  const std::string expected = "only line\n\nfirst line\nsecond line\n";
  EXPECT_EQ(WaitForContent(expected), expected);
}

// Also takes a screenshot of the whole screen, kept at $SORVANEL_E2E_SCREENSHOT when
// that is set (the README's picture is made this way).
TEST_F(DropEndToEnd, ChineseFileName) {
  StartWindow();
  StartSource({"--files", invoice_});
  EXPECT_EQ(Drag(""), "copy");
  const std::string expected =
      "增值税普通发票\n发票号码 12345678\n开票日期 2026年12月11日\n合计 ￥128.00\n";
  EXPECT_EQ(WaitForContent(expected), expected);
  const char* keep = std::getenv("SORVANEL_E2E_SCREENSHOT");
  const std::string shot = keep && *keep
                               ? std::string(keep)
                               : "/tmp/sorvanel-e2e-screen-" + std::to_string(getpid()) + ".png";
  // A click below the text ends the selection that reading the box made.
  Xdo({"mousemove", std::to_string(boxX_), std::to_string(boxY_), "click", "1"});
  EXPECT_TRUE(Tool({"import", "-window", "root", shot}).ok);
  if (!(keep && *keep)) unlink(shot.c_str());
}

TEST_F(DropEndToEnd, TokenFetchedAgainAfterAFailedStart) {
  service_->RefuseTokens(1);
  const int tokens = service_->TokenRequests();
  StartWindow();
  StartSource({"--files", one_});
  EXPECT_EQ(Drag(""), "copy");
  EXPECT_EQ(WaitForContent("first line\nsecond line\n"), "first line\nsecond line\n");
  EXPECT_EQ(service_->TokenRequests(), tokens + 2);
}

TEST_F(DropEndToEnd, WindowRepaintsAndRefusesDropsDuringASlowReply) {
  StartWindow();
  StartSource({"--files", slow_});
  const std::size_t before = service_->Recognitions().size();
  EXPECT_EQ(Drag(""), "copy");
  // While the reply is awaited, typing shows up in the box (it is painted) ...
  ClickBox();
  Xdo({"type", "WWWW"});
  EXPECT_LT(Darkest(BoxShot("typing")), kBlackWriting);
  EXPECT_EQ(Content(), "WWWW");
  // ... and a second drop is refused until the result is shown.
  EXPECT_EQ(Drag(""), "none");
  EXPECT_EQ(WaitForContent("slow line\n"), "slow line\n");
  EXPECT_EQ(service_->Recognitions().size(), before + 1);
}

TEST_F(DropEndToEnd, ClosingEndsWithExitCodeZero) {
  StartWindow();
  StartSource({"--files", two_});
  EXPECT_EQ(Drag(""), "copy");
  EXPECT_EQ(WaitForContent("only line\n"), "only line\n");
  ASSERT_TRUE(Tool({BuildDir() + "/tests/app/sorvanel_x_helper", "close", windowId_}).ok);
  ASSERT_TRUE(window_->Wait(10s));
  ASSERT_TRUE(WIFEXITED(window_->status()));
  EXPECT_EQ(WEXITSTATUS(window_->status()), 0);
}

TEST_F(DropEndToEnd, ClosingDuringARequestEndsAtOnceWithExitCodeZero) {
  StartWindow();
  StartSource({"--files", verySlow_});
  EXPECT_EQ(Drag(""), "copy");
  std::this_thread::sleep_for(300ms);
  const auto start = Clock::now();
  ASSERT_TRUE(Tool({BuildDir() + "/tests/app/sorvanel_x_helper", "close", windowId_}).ok);
  ASSERT_TRUE(window_->Wait(10s));
  EXPECT_LT(Clock::now() - start, 10s);
  ASSERT_TRUE(WIFEXITED(window_->status()));
  EXPECT_EQ(WEXITSTATUS(window_->status()), 0);
}

// Without a display the program says so and ends with status 1, instead of Qt's abort.
TEST(WindowWithoutDisplay, EndsWithStatusOne) {
  Child window({BuildDir() + "/app/sorvanel"},
               {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
  ASSERT_TRUE(window.started());
  ASSERT_TRUE(window.Wait(10s));
  ASSERT_TRUE(WIFEXITED(window.status()));
  EXPECT_EQ(WEXITSTATUS(window.status()), 1);
}

}  // namespace
}  // namespace sorvanel::test
