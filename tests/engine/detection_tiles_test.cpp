// The detector's tiles and the text height that chooses its scale: geometry and pictures
// made by the test, no model.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "engine/internal/detection_tiles.h"
#include "engine/internal/text_height.h"
#include "picture/picture.h"
#include "tests/picture/test_pictures.h"

namespace sorvanel::engine {
namespace {

Quad Box(float left, float top, float right, float bottom) {
  return {cv::Point2f(left, top), cv::Point2f(right, top), cv::Point2f(right, bottom),
          cv::Point2f(left, bottom)};
}

// The tiles cover the picture, stay inside it, stay small, and neighbours share at
// least the overlap, so that a line lower than the overlap stands whole in one of them.
TEST(DetectionTilesTest, TilesCoverThePictureWithTheirOverlap) {
  struct Case {
    const char* name;
    cv::Size size;
    size_t tiles;  // 0: more than one, any number
  };
  const Case cases[] = {
      {"one_tile", {800, 600}, 1},        {"tall_capture", {1080, 4000}, 0},
      {"tall_enlarged", {1512, 5600}, 0}, {"wide_strip", {6000, 300}, 0},
      {"large_page", {3000, 3000}, 0},    {"thin_column", {40, 20000}, 0},
  };
  constexpr int kOverlap = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<cv::Rect> tiles = LayOutTiles(c.size, kOverlap);
    if (c.tiles != 0) {
      EXPECT_EQ(tiles.size(), c.tiles);
    } else {
      EXPECT_GT(tiles.size(), 1u);
    }
    cv::Mat covered = cv::Mat::zeros(c.size, CV_8UC1);
    for (const cv::Rect& t : tiles) {
      EXPECT_EQ(t & cv::Rect(cv::Point(0, 0), c.size), t);
      EXPECT_LE(t.area(), std::max(1024 * 512, t.width * (2 * kOverlap + 1)));
      covered(t).setTo(1);
      for (const cv::Rect& u : tiles) {
        const cv::Rect shared = t & u;
        // Neighbours in a row or a column share the overlap, or nothing.
        if (t != u && shared.area() > 0 && (t.x == u.x || t.y == u.y)) {
          EXPECT_GE(t.x == u.x ? shared.height : shared.width, kOverlap);
        }
      }
    }
    EXPECT_EQ(cv::countNonZero(covered), c.size.area());
    // Pictures up to 1280 wide are cut in full-width rows: no line is cut across.
    if (c.size.width <= 1280) {
      for (const cv::Rect& t : tiles) EXPECT_EQ(t.width, c.size.width);
    }
  }
  EXPECT_TRUE(LayOutTiles({0, 100}, kOverlap).empty());
}

// A line seen by two tiles is kept once; distinct lines stay apart.
TEST(DetectionTilesTest, LinesInTheOverlapAreKeptOnce) {
  struct Case {
    const char* name;
    std::vector<std::vector<Quad>> perTile;
    std::vector<Quad> expected;
  };
  const Case cases[] = {
      // Tile 0 ends at y = 520: the line at 500-520 is cut there, whole in tile 1.
      {"whole_and_cut",
       {{Box(10, 100, 500, 120), Box(10, 500, 480, 520)}, {Box(10, 500, 490, 530)}},
       {Box(10, 100, 500, 120), Box(10, 500, 490, 530)}},
      // A long line cut by columns: its two pieces overlap in the shared band.
      {"pieces_of_a_long_line",
       {{Box(20, 50, 1024, 70)}, {Box(960, 51, 1800, 71)}},
       {Box(20, 50, 1800, 71)}},
      {"adjacent_lines",
       {{Box(10, 100, 500, 122)}, {Box(10, 118, 500, 140)}},
       {Box(10, 100, 500, 122), Box(10, 118, 500, 140)}},
      // One tile's own boxes are never merged, however they overlap.
      {"one_tile_overlapping_boxes",
       {{Box(10, 100, 500, 122), Box(10, 104, 480, 126)}},
       {Box(10, 100, 500, 122), Box(10, 104, 480, 126)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MergeTileBoxes(c.perTile), c.expected);
  }
}

// The text's height follows its size in points, for Latin and Chinese; a picture
// without characters has none.
TEST(TextHeightTest, FollowsTheTextSize) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("sorvanel_text_height_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* name;
    const char* font;
    double pixels;  // the height expected, within a third
  };
  const Case cases[] = {
      {"sans_9", "DejaVu Sans 9", 10},
      {"sans_24", "DejaVu Sans 24", 24},
      {"serif_12", "DejaVu Serif 12", 13},
      {"chinese_12", "WenQuanYi Micro Hei 12", 13},
      {"chinese_24", "WenQuanYi Micro Hei 24", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = test::Render(dir, c.name, c.font,
                                       "The quick brown fox jumps over the lazy dog.\n"
                                       "光学字符识别把图片中的文字转换成文本。");
    auto picture = DecodePicture(test::ReadBytes(path));
    ASSERT_TRUE(picture);
    const cv::Mat image(picture->height, picture->width, CV_8UC3, picture->rgb.data());
    EXPECT_NEAR(TextHeight(image), c.pixels, c.pixels / 3);
  }
  fs::remove_all(dir);
  cv::Mat blank(200, 300, CV_8UC3, cv::Scalar(255, 255, 255));
  EXPECT_EQ(TextHeight(blank), 0.f);
  // Rules and frames are not characters.
  cv::rectangle(blank, cv::Rect(10, 10, 280, 180), cv::Scalar(0, 0, 0), 2);
  for (int y = 40; y < 180; y += 20) cv::line(blank, {20, y}, {280, y}, cv::Scalar(0, 0, 0));
  EXPECT_EQ(TextHeight(blank), 0.f);
}

}  // namespace
}  // namespace sorvanel::engine
