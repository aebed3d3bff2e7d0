#include "engine/internal/line_crop.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace sorvanel::engine {
namespace {

// A box 1.5 times as high as long holds a column of characters, not a short line:
// the threshold that PP-OCR's own pipeline uses for its recogniser.
constexpr float kTallCropRatio = 1.5f;
// The margins, in line heights: at each end along the line, and above and below.
// Measured on rendered lines of 13 to 21 pixels: without them a final full stop is
// lost in one line of four; wider margins across the line reach into the lines above
// and below at ordinary line spacing. A taller strip is also a shorter one once
// scaled to the recogniser's height, which makes the recogniser faster.
constexpr float kMarginAlong = 0.2f;
constexpr float kMarginAcross = 0.15f;
// Boxes that share at least this fraction of the smaller one's extent across the
// direction of a margin are neighbours in that direction.
constexpr float kNeighbourOverlap = 0.3f;

float Distance(const cv::Point2f& a, const cv::Point2f& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

using Hull = QuadHull;

float Overlap(float a0, float a1, float b0, float b1) {
  return (std::min(a1, b1) - std::max(a0, b0)) / std::max(1.f, std::min(a1 - a0, b1 - b0));
}

// The room on each side of box `index` before its neighbours, halved: left, right,
// top, bottom, in picture pixels (unbounded where there is no neighbour).
std::array<float, 4> FreeRoom(const std::vector<Hull>& hulls, size_t index) {
  constexpr float kUnbounded = 1e9f;
  std::array<float, 4> room{kUnbounded, kUnbounded, kUnbounded, kUnbounded};
  const Hull& h = hulls[index];
  for (size_t j = 0; j < hulls.size(); ++j) {
    if (j == index) continue;
    const Hull& o = hulls[j];
    if (Overlap(h.top, h.bottom, o.top, o.bottom) >= kNeighbourOverlap) {
      if (o.left >= h.right - 1) room[1] = std::min(room[1], (o.left - h.right) / 2);
      if (o.right <= h.left + 1) room[0] = std::min(room[0], (h.left - o.right) / 2);
    }
    if (Overlap(h.left, h.right, o.left, o.right) >= kNeighbourOverlap) {
      if (o.top >= h.bottom - 1) room[3] = std::min(room[3], (o.top - h.bottom) / 2);
      if (o.bottom <= h.top + 1) room[2] = std::min(room[2], (h.top - o.bottom) / 2);
      // A line above or below that reaches into this box (lines set so tightly that
      // their characters overlap): no margin on that side, which would take in more of
      // the other line's characters.
      const float middle = (h.top + h.bottom) / 2;
      if (o.top > middle && o.top < h.bottom - 1 && o.bottom > h.bottom) room[3] = 0;
      if (o.bottom < h.bottom && o.bottom > h.top + 1 && o.top < h.top && o.bottom < middle) {
        room[2] = 0;
      }
    }
  }
  for (float& r : room) r = std::max(0.f, r);
  return room;
}

cv::Mat CropLine(const cv::Mat& picture, Quad box, const std::array<float, 4>& room) {
  const cv::Point2f along = box[1] - box[0], across = box[3] - box[0];
  const float length = std::hypot(along.x, along.y), height = std::hypot(across.x, across.y);
  if (length > 0 && height > 0) {
    const cv::Point2f u = along * (1.f / length), v = across * (1.f / height);
    // The line's height is the box's shorter side; a tall box is a vertical line,
    // whose text runs along v.
    const bool tall = height >= kTallCropRatio * length;
    const float lineHeight = std::min(length, height);
    const float marginU = (tall ? kMarginAcross : kMarginAlong) * lineHeight;
    const float marginV = (tall ? kMarginAlong : kMarginAcross) * lineHeight;
    // The free room is measured along the picture's axes; for a tilted box it is a
    // close enough bound along the box's own.
    const bool uIsX = std::abs(u.x) >= std::abs(u.y);
    const float before = std::min(marginU, uIsX ? room[0] : room[2]);
    const float after = std::min(marginU, uIsX ? room[1] : room[3]);
    const float above = std::min(marginV, uIsX ? room[2] : room[0]);
    const float below = std::min(marginV, uIsX ? room[3] : room[1]);
    box[0] += -u * before - v * above;
    box[1] += u * after - v * above;
    box[2] += u * after + v * below;
    box[3] += -u * before + v * below;
  }
  const int width =
      std::max(1, static_cast<int>(std::max(Distance(box[0], box[1]), Distance(box[2], box[3]))));
  const int high =
      std::max(1, static_cast<int>(std::max(Distance(box[0], box[3]), Distance(box[1], box[2]))));
  const cv::Point2f target[4] = {{0, 0},
                                 {static_cast<float>(width), 0},
                                 {static_cast<float>(width), static_cast<float>(high)},
                                 {0, static_cast<float>(high)}};
  const cv::Mat transform = cv::getPerspectiveTransform(box.data(), target);
  cv::Mat crop;
  // Replicated borders, not black ones: a margin that reaches past the picture's edge
  // must not gain a dark bar that reads as a stroke.
  cv::warpPerspective(picture, crop, transform, cv::Size(width, high), cv::INTER_CUBIC,
                      cv::BORDER_REPLICATE);
  if (static_cast<float>(high) >= kTallCropRatio * static_cast<float>(width)) {
    cv::rotate(crop, crop, cv::ROTATE_90_COUNTERCLOCKWISE);
  }
  return crop;
}

}  // namespace

std::vector<cv::Mat> CropLines(const cv::Mat& picture, const std::vector<Quad>& boxes) {
  std::vector<Hull> hulls;
  hulls.reserve(boxes.size());
  for (const Quad& box : boxes) hulls.push_back(QuadHullOf(box));
  std::vector<cv::Mat> crops;
  crops.reserve(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i)
    crops.push_back(CropLine(picture, boxes[i], FreeRoom(hulls, i)));
  return crops;
}

}  // namespace sorvanel::engine
