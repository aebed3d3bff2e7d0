#include "engine/internal/direction_classifier.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <opencv2/imgproc.hpp>

#include "engine/internal/input_tensor.h"

namespace sorvanel::engine {
namespace {

// The classifier's fixed input: 48 pixels high, 192 long, as trained. Longer lines
// give the window in their middle, shorter ones are padded.
constexpr int kHeight = 48;
constexpr int kWidth = 192;
// Only a confident verdict counts: a wrong turn costs the whole line (the engine reads
// a line the model turns both ways and keeps the better reading, so a wrong verdict
// costs time rather than text).
constexpr float kTurnScore = 0.9f;
// Crops per inference: the input is fixed in size, so a batch costs no padding.
constexpr size_t kBatch = 8;

}  // namespace

std::unique_ptr<DirectionClassifier> DirectionClassifier::Load(const std::string& modelPath,
                                                               std::string* error) {
  std::unique_ptr<OnnxModel> model = OnnxModel::Load(modelPath, error);
  if (!model) return nullptr;
  const std::vector<std::int64_t>& in = model->Inputs().front().shape;
  const std::vector<std::int64_t>& out = model->Outputs().front().shape;
  if (in.size() != 4 || in[1] != 3 || out.size() != 2 || out[1] != 2) {
    *error = modelPath + ": not a direction classification model (input N×3×48×192, output N×2)";
    return nullptr;
  }
  return std::unique_ptr<DirectionClassifier>(new DirectionClassifier(std::move(model)));
}

std::vector<bool> DirectionClassifier::FindUpsideDown(const std::vector<cv::Mat>& crops) const {
  std::vector<bool> upsideDown(crops.size(), false);
  const size_t plane = static_cast<size_t>(kHeight) * kWidth;
  const Normalization normalization = SymmetricNormalization();
  for (size_t first = 0; first < crops.size(); first += kBatch) {
    const size_t count = std::min(kBatch, crops.size() - first);
    // Zero is the normalised middle grey that the model was trained to see as padding.
    std::vector<float> input(count * 3 * plane, 0.f);
    for (size_t i = 0; i < count; ++i) {
      const cv::Mat& crop = crops[first + i];
      const int scaledWidth = WidthAtHeight(crop, kHeight);
      cv::Mat window;
      if (scaledWidth > kWidth) {
        // Only the middle window is scaled: the same pixels as scaling the whole line.
        const double scale = static_cast<double>(crop.cols) / scaledWidth;
        const int sourceWidth = std::max(1, static_cast<int>(std::lround(kWidth * scale)));
        const cv::Rect middle((crop.cols - sourceWidth) / 2, 0, sourceWidth, crop.rows);
        cv::resize(crop(middle), window, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_LINEAR);
      } else {
        cv::resize(crop, window, cv::Size(scaledWidth, kHeight), 0, 0, cv::INTER_LINEAR);
      }
      WritePlanes(window, normalization, kWidth, input.data() + i * 3 * plane);
    }
    const std::int64_t shape[4] = {static_cast<std::int64_t>(count), 3, kHeight, kWidth};
    std::optional<std::vector<FloatTensor>> outputs = model_->Run(input, shape, nullptr);
    if (!outputs || outputs->empty() || outputs->front().values.size() != count * 2) continue;
    const std::span<const float> scores = outputs->front().values;
    for (size_t i = 0; i < count; ++i) {
      upsideDown[first + i] = scores[2 * i + 1] > scores[2 * i] && scores[2 * i + 1] > kTurnScore;
    }
  }
  return upsideDown;
}

}  // namespace sorvanel::engine
