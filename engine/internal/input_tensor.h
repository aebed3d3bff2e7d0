// INTERNAL to engine/: pictures made into the models' inputs. Each model takes planar
// floats, one plane per colour in the order B, G, R (PaddleOCR reads pictures with
// OpenCV), each 8-bit value v becoming v * scale + offset of its channel; a model's
// input is wider than some of its pictures, and the padding is the caller's.
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_INPUT_TENSOR_H_
#define SORVANEL_ENGINE_INTERNAL_INPUT_TENSOR_H_

#include <opencv2/core.hpp>

namespace sorvanel::engine {

// value * scale[c] + offset[c] for the channels B, G, R.
struct Normalization {
  float scale[3];
  float offset[3];
};

// The detector's: ImageNet's mean and deviation per channel, as it was trained.
Normalization ImageNetNormalization();
// The recogniser's and the classifier's: [0, 255] to [-1, 1], so that zero, the
// padding, is the middle grey they were trained to see around a line.
Normalization SymmetricNormalization();

// Writes `rgb` (8-bit, 3 channels, RGB) as three planes B, G, R, each `planeWidth`
// floats a row and rgb.rows rows, from `out` on. Columns from rgb.cols to planeWidth
// are left as they are. REQUIRES: rgb.cols <= planeWidth; out holds
// 3 * rgb.rows * planeWidth floats.
void WritePlanes(const cv::Mat& rgb, const Normalization& normalization, int planeWidth,
                 float* out);

// The width of `crop` scaled to `height` at its own proportions, times `squeeze`
// (rounded up, at least 1).
int WidthAtHeight(const cv::Mat& crop, int height, double squeeze = 1.0);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_INPUT_TENSOR_H_
