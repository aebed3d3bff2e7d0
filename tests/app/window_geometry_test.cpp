// Where the window goes and how large it is, on screens of every size.
#include "app/window_geometry.h"

#include <gtest/gtest.h>

namespace sorvanel {
namespace {

TEST(WindowGeometryTest, FitsAndStaysCentred) {
  struct Case {
    const char* name;
    QRect available;  // in the window's own pixels
    QSize client;
  };
  const Case cases[] = {
      {"a large screen: the form's size", QRect(0, 0, 1920, 1050), QSize(445, 445)},
      {"just room for it", QRect(0, 0, 461, 483), QSize(445, 445)},
      {"one pixel short in height", QRect(0, 0, 461, 482), QSize(445, 444)},
      // 1280 x 800 at a scale factor of 2, a panel of 24 pixels at the top.
      {"scale 2 on an 800-pixel screen", QRect(0, 12, 640, 388), QSize(445, 350)},
      {"narrow", QRect(0, 0, 300, 900), QSize(284, 445)},
      {"tiny: no smaller than a usable box", QRect(0, 0, 100, 100), QSize(160, 120)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QSize client = FittedClientSize(c.available);
    EXPECT_EQ(client, c.client);
    // The window with its frame is centred, and inside the area wherever it fits there.
    const QRect window(CentredWindowPosition(client, c.available), client.grownBy(kFormFrame));
    EXPECT_LE((window.center() - c.available.center()).manhattanLength(), 1);
    if (client.width() > kSmallestClientSize.width() &&
        client.height() > kSmallestClientSize.height()) {
      EXPECT_TRUE(c.available.contains(window)) << window.x() << "," << window.y();
    }
    // The edit box keeps its margins.
    EXPECT_EQ(EditBoxRect(client), QRect(4, 5, client.width() - 8, client.height() - 9));
  }
}

}  // namespace
}  // namespace sorvanel
