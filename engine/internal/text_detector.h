// INTERNAL to engine/: finds the boxes of the lines of text in a picture, with
// PP-OCRv4's DB detector (a map of text probability per pixel, cut into boxes).
#ifndef SORVANEL_ENGINE_INTERNAL_TEXT_DETECTOR_H_
#define SORVANEL_ENGINE_INTERNAL_TEXT_DETECTOR_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/internal/onnx_runtime.h"
#include "engine/internal/quad.h"

namespace sorvanel::engine {

// What a detection cost: passes over the picture, tiles read, and the detector's input
// pixels summed over them.
struct DetectionStats {
  int passes = 0;
  int tiles = 0;
  double pixels = 0;
};

class TextDetector {
 public:
  // Loads the detection model at `modelPath` and checks its input and output.
  // Neutral result: nullptr with a message naming the file in *error.
  [[nodiscard]] static std::unique_ptr<TextDetector> Load(const std::string& modelPath,
                                                          std::string* error);

  // The boxes of the lines in `picture` (8-bit, 3 channels, RGB), in picture pixels,
  // in no particular order. The picture is read once, at the scale that its text's
  // height asks for (small text enlarged, at most twice; large text shrunk), in
  // overlapping tiles; without `tiles`, the scaled picture's longest side is at most
  // maxSide. A picture whose text's height does not show is read at most 960 pixels on
  // its longest side, and again larger when its boxes are small. While helperWanted()
  // says so, a second thread reads some of the tiles. `stats`, when given, gains the
  // passes, tiles and input pixels. Safe on any thread, concurrently. Neutral result: no
  // boxes (also when the inference fails). May throw cv::Exception (callers catch).
  std::vector<Quad> Detect(const cv::Mat& picture, int maxSide, bool tiles,
                           const std::function<bool()>& helperWanted,
                           DetectionStats* stats = nullptr) const;

 private:
  // One tile at the given scale; each box's shorter side, in the detector's pixels, is
  // appended to *heights.
  std::vector<Quad> DetectAtScale(const cv::Mat& picture, double scale,
                                  std::vector<float>* heights) const;
  // The whole picture at the given scale, tile by tile.
  std::vector<Quad> DetectInTiles(const cv::Mat& picture, double scale, int overlap,
                                  const std::function<bool()>& helperWanted,
                                  std::vector<float>* heights, DetectionStats* stats) const;

  explicit TextDetector(std::unique_ptr<OnnxModel> model) : model_(std::move(model)) {}
  std::unique_ptr<OnnxModel> model_;
};

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_TEXT_DETECTOR_H_
