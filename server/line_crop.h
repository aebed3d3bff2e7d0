// INTERNAL to server/: a detected line's box cut out of the picture as an upright strip.
#ifndef SORVANEL_SERVER_LINE_CROP_H_
#define SORVANEL_SERVER_LINE_CROP_H_

#include <array>

#include <opencv2/core.hpp>

namespace sorvanel::server {

// A line's box: top-left, top-right, bottom-right, bottom-left, in picture pixels.
using Quad = std::array<cv::Point2f, 4>;

// The box's content warped to an upright rectangle as long and as high as the box's
// sides. A strip at least kTallCropRatio times as high as it is long is a vertical
// line: it is turned a quarter counter-clockwise, so that its text runs left to right.
// REQUIRES: picture is 8-bit, 3 channels. May throw cv::Exception (callers catch).
cv::Mat CropLine(const cv::Mat& picture, const Quad& box);

}  // namespace sorvanel::server

#endif  // SORVANEL_SERVER_LINE_CROP_H_
