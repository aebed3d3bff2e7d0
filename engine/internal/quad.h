// INTERNAL to engine/: a detected line's box, as the detector finds it (turned as the
// line is) and the crops cut it out.
#ifndef SORVANEL_ENGINE_INTERNAL_QUAD_H_
#define SORVANEL_ENGINE_INTERNAL_QUAD_H_

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/core.hpp>

namespace sorvanel::engine {

// Top-left, top-right, bottom-right, bottom-left, in picture pixels.
using Quad = std::array<cv::Point2f, 4>;

// The axis-aligned hull of a box.
struct QuadHull {
  float left, top, right, bottom;
};

inline QuadHull QuadHullOf(const Quad& q) {
  return {std::min({q[0].x, q[1].x, q[2].x, q[3].x}), std::min({q[0].y, q[1].y, q[2].y, q[3].y}),
          std::max({q[0].x, q[1].x, q[2].x, q[3].x}), std::max({q[0].y, q[1].y, q[2].y, q[3].y})};
}

// The boxes that the stages before cropping fit to their lines are nearly level: their
// top edge rises or falls by at most this over their length.
inline constexpr float kLevelSlope = 0.05f;

inline bool IsLevel(const Quad& q) {
  return std::abs(q[1].y - q[0].y) <= kLevelSlope * (q[1].x - q[0].x);
}

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_QUAD_H_
