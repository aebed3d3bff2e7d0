#include "engine/internal/line_ends.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/imgproc.hpp>

namespace sorvanel::engine {
namespace {

// Marks continue a box when their ink is at most this many line heights from the last
// ink (underscores of code touch their letters; the gap of a space is a third of a
// height and more), and reach at most kMaxReach heights beyond the box ("__" at 15
// pixels is 1.1 heights long).
constexpr float kMaxMarkGap = 0.2f;
constexpr float kMaxReach = 1.5f;
// Shorter continuations are left to the crop's margin (a full stop, the soft edge of a
// letter): lengthening a box by a few pixels only moves the recogniser's time steps.
constexpr float kMinReach = 0.25f;
// The band looked in reaches this fraction of the height below the box, where an
// underscore sits when the box hugs the letters above it.
constexpr float kBandBelow = 0.15f;
// A pixel is ink when its grey differs from the band's background by more than this:
// an underscore of one pixel, drawn half on one row and half on the next, is faint
// (71 on a background of 22 in a dark terminal), too faint for a threshold between the
// letters and the background.
constexpr int kInkContrast = 32;

using Hull = QuadHull;

// How far the ink in `inked` (one flag per column of the band, `start` the column just
// past the box's end, `step` -1 or +1) continues the box, in columns; 0 when it does
// not, or runs on past the reach. `limit` is the first column not to enter.
int Continuation(const std::vector<bool>& inked, int start, int step, int limit, int maxGap,
                 int reach) {
  int last = 0, gap = 0;
  for (int k = 1; k <= reach + maxGap + 1; ++k) {
    const int x = start + step * (k - 1);
    if (x < 0 || x >= static_cast<int>(inked.size()) || x == limit) return last;
    if (!inked[x]) {
      if (++gap > maxGap) return last;
      continue;
    }
    gap = 0;
    if (k > reach) return 0;  // ink past the reach: a rule, not a mark
    last = k;
  }
  return last;
}

}  // namespace

std::vector<Quad> ExtendOverMarks(const cv::Mat& picture, std::vector<Quad> boxes) {
  std::vector<Hull> hulls;
  for (const Quad& box : boxes) hulls.push_back(QuadHullOf(box));
  for (size_t i = 0; i < boxes.size(); ++i) {
    Quad& box = boxes[i];
    const Hull& h = hulls[i];
    const float height = h.bottom - h.top;
    // Only nearly level boxes are lengthened.
    if (height < 4 || !IsLevel(box)) continue;
    const int top = std::max(0, static_cast<int>(std::floor(h.top)));
    const int bottom =
        std::min(picture.rows, static_cast<int>(std::ceil(h.bottom + kBandBelow * height)));
    if (bottom - top < 2) continue;
    // Ink of the band across the whole width: what differs from its background (the
    // median grey) by more than kInkContrast.
    cv::Mat grey, ink;
    cv::cvtColor(picture.rowRange(top, bottom), grey, cv::COLOR_RGB2GRAY);
    std::vector<std::uint8_t> pixels(grey.begin<std::uint8_t>(), grey.end<std::uint8_t>());
    std::nth_element(pixels.begin(), pixels.begin() + pixels.size() / 2, pixels.end());
    cv::absdiff(grey, cv::Scalar(pixels[pixels.size() / 2]), ink);
    cv::threshold(ink, ink, kInkContrast, 1, cv::THRESH_BINARY);
    cv::Mat columns;
    cv::reduce(ink, columns, 0, cv::REDUCE_SUM, CV_32S);
    std::vector<bool> inked(picture.cols);
    for (int x = 0; x < picture.cols; ++x) inked[x] = columns.at<int>(0, x) > 0;
    // The nearest other box in the band on each side.
    int leftLimit = -1, rightLimit = picture.cols;
    for (size_t j = 0; j < hulls.size(); ++j) {
      const Hull& o = hulls[j];
      if (j == i || std::min(o.bottom, h.bottom) - std::max(o.top, h.top) <= 0) continue;
      if (o.right <= h.left) leftLimit = std::max(leftLimit, static_cast<int>(std::ceil(o.right)));
      if (o.left >= h.right)
        rightLimit = std::min(rightLimit, static_cast<int>(std::floor(o.left)));
      // A box that overlaps this one's end already holds what lies beyond it.
      if (o.left < h.left && o.right > h.left)
        leftLimit = std::max(leftLimit, static_cast<int>(std::floor(h.left)));
      if (o.right > h.right && o.left < h.right)
        rightLimit = std::min(rightLimit, static_cast<int>(std::ceil(h.right)));
    }
    const int maxGap = std::max(1, static_cast<int>(kMaxMarkGap * height));
    const int reach = static_cast<int>(kMaxReach * height);
    const int left = static_cast<int>(std::floor(h.left)),
              right = static_cast<int>(std::ceil(h.right));
    const int least = static_cast<int>(kMinReach * height);
    int before = Continuation(inked, left - 1, -1, leftLimit, maxGap, reach);
    int after = Continuation(inked, right, 1, rightLimit, maxGap, reach);
    if (before < least) before = 0;
    if (after < least) after = 0;
    box[0].x -= static_cast<float>(before);
    box[3].x -= static_cast<float>(before);
    box[1].x += static_cast<float>(after);
    box[2].x += static_cast<float>(after);
  }
  return boxes;
}

}  // namespace sorvanel::engine
