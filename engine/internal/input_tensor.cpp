/*
 * Builds per-channel linear maps, copies RGB pixels through one into planar B, G, R floats, and
 * sizes crops for a fixed height.
 */
#include "engine/internal/input_tensor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace sorvanel::engine {

Normalization ImageNetNormalization() {
  // ImageNet's mean and deviation in B, G, R order, for values scaled to [0, 1].
  constexpr float kMean[3] = {0.485f, 0.456f, 0.406f};
  constexpr float kDeviation[3] = {0.229f, 0.224f, 0.225f};
  Normalization n{};
  for (int c = 0; c < 3; ++c) {
    // (v / 255 - mean) / deviation, rewritten as v * scale + offset: v = 255 with mean 0.485 and
    // deviation 0.229 gives about 2.25.
    n.scale[c] = 1.f / (255.f * kDeviation[c]);
    n.offset[c] = -kMean[c] / kDeviation[c];
  }
  return n;
}

Normalization SymmetricNormalization() {
  // v = 0 maps to -1, 127.5 to 0, and 255 to 1.
  return {{1 / 127.5f, 1 / 127.5f, 1 / 127.5f}, {-1.f, -1.f, -1.f}};
}

void WritePlanes(const cv::Mat& rgb, const Normalization& normalization, int planeWidth,
                 float* out) {
  const size_t plane = static_cast<size_t>(rgb.rows) * planeWidth;
  for (int y = 0; y < rgb.rows; ++y) {
    const std::uint8_t* row = rgb.ptr<std::uint8_t>(y);
    for (int c = 0; c < 3; ++c) {
      float* to = out + c * plane + static_cast<size_t>(y) * planeWidth;
      const int from = 2 - c;  // plane c is B, G, R: RGB's channel 2 - c
      const float scale = normalization.scale[c], offset = normalization.offset[c];
      for (int x = 0; x < rgb.cols; ++x) to[x] = row[3 * x + from] * scale + offset;
    }
  }
}

int WidthAtHeight(const cv::Mat& crop, int height, double squeeze) {
  const double ratio = static_cast<double>(crop.cols) / std::max(1, crop.rows);
  // A 100-by-20 crop at height 48 gives ceil(48 * 5) = 240; max(1, rows) keeps an empty crop from
  // dividing by zero.
  return std::max(1, static_cast<int>(std::ceil(height * ratio * squeeze)));
}

}  // namespace sorvanel::engine
