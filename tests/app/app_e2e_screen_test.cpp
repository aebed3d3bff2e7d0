// The window end to end under a window manager (openbox) on a small screen: with a
// scale factor of 2 on an 800-pixel-high screen it fits whole, its caption and its
// frame included, and stays centred.
#include <cstdlib>
#include <sstream>

#include "tests/app/e2e_support.h"

namespace sorvanel::test {
namespace {

class ScreenEndToEnd : public WindowEndToEnd {
 protected:
  static void SetUpTestSuite() { StartSuite({.screen = "1280x800x24", .windowManager = true}); }

  // The four numbers of the window manager's _NET_FRAME_EXTENTS: left, right, top,
  // bottom.
  std::vector<int> FrameExtents(const std::string& window) const {
    const ToolResult property = Tool({"xprop", "-id", window, "_NET_FRAME_EXTENTS"});
    std::vector<int> extents;
    std::string text = property.output.substr(property.output.find('=') + 1);
    for (char& c : text) c = c == ',' ? ' ' : c;
    std::istringstream numbers(text);
    for (int n; numbers >> n;) extents.push_back(n);
    return extents;
  }
};

TEST_F(ScreenEndToEnd, FitsAnEightHundredPixelScreenAtScaleTwo) {
  StartWindow({}, {"QT_SCALE_FACTOR=2"});
  const ToolResult geometry = Tool({"xdotool", "getwindowgeometry", "--shell", windowId_});
  ASSERT_TRUE(geometry.ok);
  int x = 0, y = 0, width = 0, height = 0;
  std::istringstream lines(geometry.output);
  for (std::string line; std::getline(lines, line);) {
    const int value =
        line.find('=') != std::string::npos ? std::stoi(line.substr(line.find('=') + 1)) : 0;
    if (line.rfind("X=", 0) == 0) x = value;
    if (line.rfind("Y=", 0) == 0) y = value;
    if (line.rfind("WIDTH=", 0) == 0) width = value;
    if (line.rfind("HEIGHT=", 0) == 0) height = value;
  }
  const std::vector<int> frame = FrameExtents(windowId_);
  ASSERT_EQ(frame.size(), 4u);
  SCOPED_TRACE(geometry.output + " frame " + std::to_string(frame[0]) + " " +
               std::to_string(frame[1]) + " " + std::to_string(frame[2]) + " " +
               std::to_string(frame[3]));
  // 445 x 445 at scale 2 is 890 pixels high: the window shrank to fit ...
  EXPECT_EQ(width, 890);
  EXPECT_LT(height, 800 - frame[2] - frame[3] + 1);
  // ... and the whole frame is on the screen, caption included.
  EXPECT_GE(x - frame[0], 0);
  EXPECT_GE(y - frame[2], 0);
  EXPECT_LE(x + width + frame[1], 1280);
  EXPECT_LE(y + height + frame[3], 800);
  // Centred, give or take the difference between this frame and the form's.
  const int left = x - frame[0], right = 1280 - (x + width + frame[1]);
  const int top = y - frame[2], bottom = 800 - (y + height + frame[3]);
  EXPECT_LE(std::abs(left - right), 2 * 2 * 8);
  EXPECT_LE(std::abs(top - bottom), 2 * 2 * 30);
  // It still works there.
  const std::string picture = WritePicture("one.png", {"fits"});
  StartSource({"--files", picture});
  EXPECT_EQ(Drag(""), "copy");
  EXPECT_EQ(WaitForContent("fits\n"), "fits\n");
}

}  // namespace
}  // namespace sorvanel::test
