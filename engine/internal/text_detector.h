// INTERNAL to engine/: finds the boxes of the lines of text in a picture, with
// PP-OCRv4's DB detector (a map of text probability per pixel, cut into boxes).
#ifndef SORVANEL_ENGINE_INTERNAL_TEXT_DETECTOR_H_
#define SORVANEL_ENGINE_INTERNAL_TEXT_DETECTOR_H_

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/internal/onnx_runtime.h"
#include "engine/internal/quad.h"

namespace sorvanel::engine {

class TextDetector {
 public:
  // Loads the detection model at `modelPath` and checks its input and output.
  // Neutral result: nullptr with a message naming the file in *error.
  [[nodiscard]] static std::unique_ptr<TextDetector> Load(const std::string& modelPath,
                                                          std::string* error);

  // The boxes of the lines in `picture` (8-bit, 3 channels, RGB), in picture pixels,
  // in no particular order. The picture is read scaled down so that its longest side
  // is at most maxSide (a large picture of large text is read smaller still); a
  // picture of small text is read a second time scaled up, within the same cap. Safe on any thread,
  // concurrently. Neutral result: no boxes (also when the inference fails). May throw cv::Exception
  // (callers catch).
  std::vector<Quad> Detect(const cv::Mat& picture, int maxSide) const;

 private:
  // The boxes' heights in the scaled picture's pixels: median and a low percentile
  // (0 for no boxes).
  struct BoxHeights {
    float median = 0;
    float low = 0;
  };
  // One pass at the given scale.
  std::vector<Quad> DetectAtScale(const cv::Mat& picture, double scale, BoxHeights* heights) const;

  explicit TextDetector(std::unique_ptr<OnnxModel> model) : model_(std::move(model)) {}
  std::unique_ptr<OnnxModel> model_;
};

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_TEXT_DETECTOR_H_
