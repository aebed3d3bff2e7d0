// The detected boxes fitted to their lines before cropping: boxes placed by hand for the
// rows' heights, and pictures of blocks of ink drawn by the test for the low marks that
// the detector leaves out. No model.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "engine/internal/line_fit.h"
#include "engine/internal/low_marks.h"
#include "engine/internal/row_height.h"

namespace sorvanel::engine {
namespace {

Quad Box(float left, float top, float right, float bottom) {
  return {cv::Point2f(left, top), cv::Point2f(right, top), cv::Point2f(right, bottom),
          cv::Point2f(left, bottom)};
}

QuadHull HullOfBox(const Quad& q) { return QuadHullOf(q); }

// A row of a terminal's listing as the detector boxes it: the line "1 root root" is
// 16 pixels high (41 to 57), the permission string beside it only its x-height.
const Quad kLine = Box(118, 41, 426, 57);

TEST(RowHeightTest, ABoxHuggingLowInkTakesItsLinesHeight) {
  struct Case {
    const char* name;
    std::vector<Quad> boxes;  // the box looked at first
    float top, bottom;        // its top and bottom afterwards
  };
  const Case cases[] = {
      {"x-height beside its line", {Box(5, 45, 63, 55), kLine}, 41, 57},
      {"a dash on the line's middle", {Box(13, 48, 29, 52), kLine}, 41, 57},
      // Digits and capitals reach the line's top: they only lack its descenders.
      {"digits without descenders", {Box(924, 133, 977, 146), Box(704, 131, 903, 151)}, 133, 146},
      {"superscript", {Box(430, 41, 440, 49), kLine}, 41, 49},
      // A box no taller line holds is left alone.
      {"alone", {Box(5, 45, 63, 55)}, 45, 55},
      {"a line of its own above", {Box(5, 20, 63, 30), kLine}, 20, 30},
      // A heading's box, or two lines merged into one, is no measure of a line: the
      // label beside it keeps its own height.
      {"label beside a heading",
       {Box(400, 130, 460, 142), Box(100, 110, 380, 150), Box(100, 200, 500, 216),
        Box(100, 230, 500, 246), Box(100, 260, 500, 276)},
       130,
       142},
      {"cell beside two merged lines",
       {Box(400, 118, 460, 132), Box(100, 100, 380, 140), Box(100, 200, 500, 216),
        Box(100, 230, 500, 246), Box(100, 260, 500, 276)},
       118,
       132},
      // A box grows to at most 4.5 times its height.
      {"a speck", {Box(30, 48, 34, 51), kLine}, 48, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Quad> grown = GrowToRowHeight(c.boxes, RowExtents(c.boxes));
    ASSERT_EQ(grown.size(), c.boxes.size());
    EXPECT_FLOAT_EQ(HullOfBox(grown[0]).top, c.top);
    EXPECT_FLOAT_EQ(HullOfBox(grown[0]).bottom, c.bottom);
    for (size_t i = 1; i < grown.size(); ++i) EXPECT_EQ(grown[i], c.boxes[i]);
  }
}

// A dark row on white: the line's ink from x 300 to 500 (cap height, 20 to 38) under its
// box, and what the case draws beside it.
struct Ink {
  int left, top, right, bottom;
};

std::vector<Quad> Fit(const std::vector<Ink>& inks, const std::vector<Quad>& boxes) {
  cv::Mat picture(60, 800, CV_8UC3, cv::Scalar(255, 255, 255));
  cv::rectangle(picture, cv::Point(300, 20), cv::Point(499, 37), cv::Scalar(0, 0, 0), cv::FILLED);
  for (const Ink& i : inks) {
    cv::rectangle(picture, cv::Point(i.left, i.top), cv::Point(i.right - 1, i.bottom - 1),
                  cv::Scalar(0, 0, 0), cv::FILLED);
  }
  return FitToLines(picture, boxes);
}

TEST(LowMarksTest, ALineTakesInTheLowMarksBesideIt) {
  const Quad line = Box(298, 18, 502, 40);  // 22 high: marks at most 0.8 of it apart
  // Dashes on the x-height's middle, 6 wide and 2 apart: "--".
  const std::vector<Ink> dashes = {{270, 29, 276, 31}, {278, 29, 284, 31}, {286, 29, 292, 31}};
  struct Case {
    const char* name;
    std::vector<Ink> inks;
    std::vector<Quad> boxes;  // the line first
    float left, right;        // the line's box afterwards
    size_t count;             // boxes afterwards
  };
  const Case cases[] = {
      {"dashes before it", dashes, {line}, 270, 502, 1},
      {"x-height letters and a dot after it",
       {{510, 24, 518, 38}, {521, 24, 529, 38}, {533, 35, 536, 38}},
       {line},
       298,
       536,
       1},
      // "一、" before a heading: a stroke and a comma on the foot, a gap apart.
      {"a stroke and a comma", {{255, 28, 277, 30}, {280, 34, 285, 40}}, {line}, 255, 502, 1},
      // The box that hugs some of them is read with the line.
      {"dashes partly boxed", dashes, {line, Box(268, 27, 285, 33)}, 268, 502, 1},
      {"dashes a cell away", {{220, 29, 226, 31}}, {line}, 298, 502, 1},
      // Taller ink ends the search: an icon, a capital, a table's rule.
      {"an icon between",
       {{286, 29, 292, 31}, {264, 22, 280, 40}, {254, 29, 260, 31}},
       {line},
       286,
       502,
       1},
      {"a rule down the row",
       {{286, 29, 292, 31}, {276, 0, 278, 60}, {262, 29, 268, 31}},
       {line},
       286,
       502,
       1},
      // Ink under the box is its own (an underline), and a speck at its end is the crop
      // margin's.
      {"an underline", {{296, 39, 504, 41}}, {line}, 298, 502, 1},
      {"a full stop at the end", {{503, 35, 506, 38}}, {line}, 298, 502, 1},
      // Another box's ink is not taken: the line stops at it.
      {"a word boxed beside it",
       {{280, 29, 286, 31}, {510, 20, 540, 38}},
       {line, Box(508, 18, 542, 40)},
       280,
       502,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Quad> fitted = Fit(c.inks, c.boxes);
    ASSERT_EQ(fitted.size(), c.count);
    const auto it = std::find_if(fitted.begin(), fitted.end(), [](const Quad& q) {
      return QuadHullOf(q).right >= 500 && QuadHullOf(q).left < 300;
    });
    ASSERT_NE(it, fitted.end());
    EXPECT_NEAR(QuadHullOf(*it).left, c.left, 1);
    EXPECT_NEAR(QuadHullOf(*it).right, c.right, 1);
  }
}

}  // namespace
}  // namespace sorvanel::engine
