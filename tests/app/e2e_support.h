// Test support for the window's end-to-end tests: the real program `sorvanel` on an
// Xvfb display of its own (with the openbox window manager where a test needs one),
// pointed at the loopback recognition service, driven as a person drives it: real
// drags from a second program of ours (sorvanel_drag_source), keys and the mouse
// through xdotool, the clipboard through xclip. The edit box is read back through the
// clipboard (click, Ctrl+A, Ctrl+C).
//
// Every child process is ended when its test (or suite) ends; every wait has a limit.
#ifndef SORVANEL_TESTS_APP_E2E_SUPPORT_H_
#define SORVANEL_TESTS_APP_E2E_SUPPORT_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ocr_test_service.h"
#include "tests/support/temporary_folder.h"

namespace sorvanel::test {

// A child process with extra environment variables (they win over the test's own) and
// its standard output in a file; ended (SIGTERM, then SIGKILL) when the object goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const std::string& outputFile = "/dev/null");
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits up to `limit` for the process to end; its wait status is then status().
  bool Wait(std::chrono::milliseconds limit);
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// What a tool printed, and whether it ended with status 0 within 15 s.
struct ToolResult {
  bool ok = false;
  std::string output;
};
ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env);

// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);

// Xvfb on a display number it picks itself, and openbox on it when asked.
class Display {
 public:
  struct Options {
    std::string screen = "1024x768x24";
    bool windowManager = false;
  };
  explicit Display(const Options& options);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // ":N", empty when Xvfb did not start (or the window manager did not come up).
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::unique_ptr<Child> windowManager_;
};

class WindowEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartSuite(Display::Options{}); }
  static void StartSuite(const Display::Options& options);
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A picture file (the PNG signature and the lines the service reads) in the suite's
  // folder; `name` may hold any characters and a folder ("scans/a.png").
  static std::string WritePicture(const std::string& name, const std::vector<std::string>& lines);

  // The environment of every program the test starts: the display, a private runtime
  // folder, the service; `extra` entries win.
  std::vector<std::string> Env(const std::vector<std::string>& extra = {}) const;
  ToolResult Tool(const std::vector<std::string>& argv) const { return RunTool(argv, Env()); }
  bool Xdo(const std::vector<std::string>& args) const;

  // The id of the visible window whose title matches `title`, waiting for it to appear.
  std::string FindWindow(const std::string& title) const;
  // The title of a window.
  std::string WindowName(const std::string& window) const;

  // Starts the window with these arguments and extra environment, and waits until its
  // start-up token request has been answered (when `waitForToken`).
  void StartWindow(const std::vector<std::string>& args = {},
                   const std::vector<std::string>& env = {}, bool waitForToken = true);
  // Starts the drag source with these arguments, in place of any earlier one.
  void StartSource(std::vector<std::string> args);
  // Presses the mouse on the drag source, moves over the edit box with `keys` held
  // ("ctrl", "shift", "ctrl+shift" or ""), releases, and returns the effect that the
  // drag source reports ("copy", "move", "link", "none"; "" when it reported nothing).
  std::string Drag(const std::string& keys) const;
  // Clicks into the edit box, which gives it the keyboard.
  void ClickBox() const;
  // The edit box's content, copied to the clipboard as a person would.
  std::string Content() const;
  // Waits until the edit box shows `expected`; returns what it showed last.
  std::string WaitForContent(const std::string& expected) const;
  // A screenshot of the edit box's inside, as a file that goes with the test.
  std::string BoxShot(const std::string& name);
  // The darkest grey of a screenshot, from 0 (black) to 1 (white); 2 when it cannot be
  // read. The box's content is written in black, its placeholder in grey.
  double Darkest(const std::string& shot) const;
  static constexpr double kBlackWriting = 0.25;
  // Whether a screenshot of the box shows grey writing (the placeholder) and no black
  // (content).
  bool ShowsPlaceholderOnly(const std::string& shot) const {
    const double darkest = Darkest(shot);
    return darkest > kBlackWriting && darkest < 0.9;
  }

  static inline Display* display_ = nullptr;
  static inline OcrTestService* service_ = nullptr;
  static inline TemporaryFolder* files_ = nullptr;
  static inline std::string runtimeDir_;
  std::unique_ptr<Child> window_;
  std::unique_ptr<Child> source_;
  std::string windowId_, sourceOutput_;
  int boxX_ = 0, boxY_ = 0;  // the edit box's centre on the screen
  std::vector<std::string> shots_;
};

std::string BuildDir();

}  // namespace sorvanel::test

#endif  // SORVANEL_TESTS_APP_E2E_SUPPORT_H_
