// INTERNAL to server/: tells upright lines from upside-down ones, with PP-OCR's
// direction classifier (two classes: 0° and 180°), and turns the upside-down ones.
#ifndef SORVANEL_SERVER_DIRECTION_CLASSIFIER_H_
#define SORVANEL_SERVER_DIRECTION_CLASSIFIER_H_

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "server/onnx_runtime.h"

namespace sorvanel::server {

class DirectionClassifier {
 public:
  // Loads the classification model at `modelPath` and checks its input and output.
  // Neutral result: nullptr with a message naming the file in *error.
  [[nodiscard]] static std::unique_ptr<DirectionClassifier> Load(const std::string& modelPath,
                                                                 std::string* error);

  // Turns by 180° each line crop (8-bit RGB) that the model finds upside down with a
  // score over kTurnScore. Safe on any thread, concurrently. Neutral result: crops
  // whose inference fails stay as they are. May throw cv::Exception (callers catch).
  void TurnUpsideDownLines(std::vector<cv::Mat>* crops) const;

 private:
  explicit DirectionClassifier(std::unique_ptr<OnnxModel> model) : model_(std::move(model)) {}
  std::unique_ptr<OnnxModel> model_;
};

}  // namespace sorvanel::server

#endif  // SORVANEL_SERVER_DIRECTION_CLASSIFIER_H_
