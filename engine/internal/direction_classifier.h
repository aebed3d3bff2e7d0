// INTERNAL to engine/: tells upright lines from upside-down ones, with PP-OCR's
// direction classifier (two classes: 0° and 180°).
#ifndef SORVANEL_ENGINE_INTERNAL_DIRECTION_CLASSIFIER_H_
#define SORVANEL_ENGINE_INTERNAL_DIRECTION_CLASSIFIER_H_

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/internal/onnx_runtime.h"

namespace sorvanel::engine {

class DirectionClassifier {
 public:
  // Loads the classification model at `modelPath` and checks its input and output.
  // Neutral result: nullptr with a message naming the file in *error.
  [[nodiscard]] static std::unique_ptr<DirectionClassifier> Load(const std::string& modelPath,
                                                                 std::string* error);

  // For each line crop (8-bit RGB), whether the model finds it upside down with a
  // score over kTurnScore. The model sees a window of the line at its own scale, not
  // the whole line squeezed into its input: squeezed, a long line of Latin text reads
  // as upside down about one time in five. Safe on any thread, concurrently.
  // Neutral result: false for crops whose inference fails. May throw cv::Exception
  // (callers catch).
  std::vector<bool> FindUpsideDown(const std::vector<cv::Mat>& crops) const;

 private:
  explicit DirectionClassifier(std::unique_ptr<OnnxModel> model) : model_(std::move(model)) {}
  std::unique_ptr<OnnxModel> model_;
};

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_DIRECTION_CLASSIFIER_H_
