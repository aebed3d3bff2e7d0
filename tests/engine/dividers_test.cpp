// The lines drawn down a picture, found on small pictures drawn by the test: where they
// stand and how far they run, and what is no divider (short strokes, faint steps).
#include "engine/internal/dividers.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace sorvanel::engine {
namespace {

const cv::Scalar kWhite(255, 255, 255), kBorder(218, 218, 218);

// A white picture 200 x 200 with what `draw` adds.
template <typename Draw>
cv::Mat Picture(Draw draw) {
  cv::Mat picture(200, 200, CV_8UC3, kWhite);
  draw(picture);
  return picture;
}

std::string Describe(const std::vector<Divider>& dividers) {
  std::string out;
  for (const Divider& d : dividers) {
    if (!out.empty()) out += " ";
    out += std::to_string(static_cast<int>(d.x)) + ":" + std::to_string(static_cast<int>(d.top)) +
           "-" + std::to_string(static_cast<int>(d.bottom));
  }
  return out;
}

TEST(DividersTest, Table) {
  struct Case {
    const char* name;
    cv::Mat picture;
    int minLength;
    const char* dividers;  // x:top-bottom of each, left to right
  };
  const Case cases[] = {
      {"nothing drawn", Picture([](cv::Mat&) {}), 50, ""},
      {"a line one pixel wide is one divider", Picture([](cv::Mat& p) {
         cv::line(p, {50, 10}, {50, 189}, kBorder);
       }),
       50, "50:10-190"},
      {"a pane's border five pixels wide: its two edges",
       Picture([](cv::Mat& p) { cv::rectangle(p, cv::Rect(50, 10, 5, 180), kBorder, cv::FILLED); }),
       50, "50:10-190 55:10-190"},
      {"a header's border crossing it does not break it", Picture([](cv::Mat& p) {
         cv::line(p, {50, 10}, {50, 189}, kBorder);
         cv::line(p, {0, 40}, {199, 40}, kBorder);
       }),
       50, "50:10-190"},
      {"a gap of ten pixels parts it in two", Picture([](cv::Mat& p) {
         cv::line(p, {50, 10}, {50, 89}, kBorder);
         cv::line(p, {50, 100}, {50, 189}, kBorder);
       }),
       50, "50:10-90 50:100-190"},
      {"a sidebar's darker background ends in one",
       Picture([](cv::Mat& p) { cv::rectangle(p, cv::Rect(0, 0, 60, 200), kBorder, cv::FILLED); }),
       50, "60:0-200"},
      {"strokes shorter than the length asked for are none", Picture([](cv::Mat& p) {
         for (int x = 20; x < 180; x += 8) cv::line(p, {x, 30}, {x, 49}, cv::Scalar(0, 0, 0));
       }),
       50, ""},
      {"a step too faint to see is none", Picture([](cv::Mat& p) {
         cv::rectangle(p, cv::Rect(0, 0, 60, 200), cv::Scalar(245, 245, 245), cv::FILLED);
       }),
       50, ""},
      {"no length asked for finds nothing", Picture([](cv::Mat& p) {
         cv::line(p, {50, 10}, {50, 189}, kBorder);
       }),
       0, ""},
      {"a picture one pixel wide has no edges", cv::Mat(200, 1, CV_8UC3, kWhite), 50, ""},
      // Thousands of edges as long as asked for: no window or page, and no time spent
      // pairing them.
      {"a picture of short stripes in every column has none",
       [] {
         cv::Mat p(200, 400, CV_8UC3, kWhite);
         for (int y = 0; y < p.rows; ++y) {
           for (int x = 0; x < p.cols && y % 15 < 10; x += 2) p.at<cv::Vec3b>(y, x) = {0, 0, 0};
         }
         return p;
       }(),
       10, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(FindDividers(c.picture, c.minLength)), c.dividers) << c.name;
  }
}

}  // namespace
}  // namespace sorvanel::engine
