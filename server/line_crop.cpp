#include "server/line_crop.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace sorvanel::server {
namespace {

// A box 1.5 times as high as long holds a column of characters, not a short line:
// the threshold that PP-OCR's own pipeline uses for its recogniser.
constexpr float kTallCropRatio = 1.5f;

float Distance(const cv::Point2f& a, const cv::Point2f& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

cv::Mat CropLine(const cv::Mat& picture, const Quad& box) {
  const int width = std::max(1, static_cast<int>(std::max(Distance(box[0], box[1]), Distance(box[2], box[3]))));
  const int height = std::max(1, static_cast<int>(std::max(Distance(box[0], box[3]), Distance(box[1], box[2]))));
  const cv::Point2f target[4] = {{0, 0},
                                 {static_cast<float>(width), 0},
                                 {static_cast<float>(width), static_cast<float>(height)},
                                 {0, static_cast<float>(height)}};
  const cv::Mat transform = cv::getPerspectiveTransform(box.data(), target);
  cv::Mat crop;
  // Replicated borders, not black ones: a box that reaches past the picture's edge
  // must not gain a dark bar that reads as a stroke.
  cv::warpPerspective(picture, crop, transform, cv::Size(width, height), cv::INTER_CUBIC,
                      cv::BORDER_REPLICATE);
  if (static_cast<float>(height) >= kTallCropRatio * static_cast<float>(width)) {
    cv::rotate(crop, crop, cv::ROTATE_90_COUNTERCLOCKWISE);
  }
  return crop;
}

}  // namespace sorvanel::server
