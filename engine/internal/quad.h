// INTERNAL to engine/: a detected line's box, as the detector finds it (turned as the
// line is) and the crops cut it out.
#ifndef SORVANEL_ENGINE_INTERNAL_QUAD_H_
#define SORVANEL_ENGINE_INTERNAL_QUAD_H_

#include <array>

#include <opencv2/core.hpp>

namespace sorvanel::engine {

// Top-left, top-right, bottom-right, bottom-left, in picture pixels.
using Quad = std::array<cv::Point2f, 4>;

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_QUAD_H_
