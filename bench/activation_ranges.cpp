// Calibration for scripts/quantize_model.py: runs a model whose outputs include the
// tensors to be quantised (the script's "instrument" step) on the inputs that the
// engine would give it for each picture, and writes, for each such tensor and each
// input, the values below which 1/10 000 and above which 1/10 000 of its values lie:
//
//   activation_ranges det|rec|cls PROBE.onnx MODELS_DIR RANGES.txt PICTURES...
//
// det: each picture, its longest side scaled to at most 960 (the detector's first
// pass). rec and cls: the lines that the engine's detector finds in each picture, cut
// out as the engine cuts them, at the recogniser's height and squeeze or the
// classifier's fixed window. MODELS_DIR holds the float detector that finds the lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/internal/input_tensor.h"
#include "engine/internal/line_crop.h"
#include "engine/internal/onnx_runtime.h"
#include "engine/internal/text_detector.h"
#include "picture/picture.h"

namespace {

using sorvanel::engine::OnnxModel;

struct Input {
  std::vector<float> data;
  std::vector<std::int64_t> shape;
};

Input DetectorInput(const cv::Mat& picture) {
  const double scale = std::min(1.0, 960.0 / std::max(picture.cols, picture.rows));
  const int w = std::max(1, static_cast<int>(std::lround(picture.cols * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(picture.rows * scale)));
  cv::Mat resized;
  cv::resize(picture, resized, cv::Size(w, h), 0, 0, cv::INTER_AREA);
  const int pw = (w + 31) / 32 * 32, ph = (h + 31) / 32 * 32;
  cv::copyMakeBorder(resized, resized, 0, ph - h, 0, pw - w, cv::BORDER_REPLICATE);
  Input input{std::vector<float>(3 * static_cast<size_t>(ph) * pw), {1, 3, ph, pw}};
  sorvanel::engine::WritePlanes(resized, sorvanel::engine::ImageNetNormalization(), pw,
                                input.data.data());
  return input;
}

// A crop at the recogniser's height, 0.8 times as wide as its proportions make it
// (the engine's squeeze), or in the classifier's 48 x 192 window.
Input LineInput(const cv::Mat& crop, bool classifier) {
  int width = sorvanel::engine::WidthAtHeight(crop, 48, classifier ? 1.0 : 0.8);
  if (classifier) width = std::min(width, 192);
  cv::Mat resized;
  cv::resize(crop, resized, cv::Size(width, 48), 0, 0, cv::INTER_LINEAR);
  const int padded = classifier ? 192 : (width + 7) / 8 * 8;
  Input input{std::vector<float>(3 * 48 * static_cast<size_t>(padded)), {1, 3, 48, padded}};
  sorvanel::engine::WritePlanes(resized, sorvanel::engine::SymmetricNormalization(), padded,
                                input.data.data());
  return input;
}

// The values below which and above which `share` of the values lie.
std::pair<float, float> Quantiles(std::span<const float> values, double share) {
  std::vector<float> copy(values.begin(), values.end());
  const size_t k = static_cast<size_t>(share * (copy.size() - 1));
  std::nth_element(copy.begin(), copy.begin() + k, copy.end());
  const float low = copy[k];
  std::nth_element(copy.begin(), copy.end() - 1 - k, copy.end());
  return {low, copy[copy.size() - 1 - k]};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s det|rec|cls PROBE.onnx MODELS_DIR RANGES.txt PICTURES...\n",
                 argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  std::string error;
  std::unique_ptr<OnnxModel> probe = OnnxModel::Load(argv[2], &error);
  std::unique_ptr<sorvanel::engine::TextDetector> detector =
      probe ? sorvanel::engine::TextDetector::Load(
                  std::string(argv[3]) + "/ch_PP-OCRv4_det_infer.onnx", &error)
            : nullptr;
  if (!detector) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::ofstream ranges(argv[4]);
  size_t inputs = 0;
  for (int i = 5; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    const auto picture = sorvanel::DecodePicture(bytes);
    if (!picture) {
      std::fprintf(stderr, "%s: not a picture\n", argv[i]);
      return 1;
    }
    const cv::Mat image(picture->height, picture->width, CV_8UC3,
                        const_cast<std::uint8_t*>(picture->rgb.data()));
    std::vector<Input> batch;
    if (kind == "det") {
      batch.push_back(DetectorInput(image));
    } else {
      for (const cv::Mat& crop : sorvanel::engine::CropLines(
               image, detector->Detect(image, 2000, true, [] { return false; }))) {
        batch.push_back(LineInput(crop, kind == "cls"));
      }
    }
    for (const Input& input : batch) {
      auto outputs = probe->Run(input.data, input.shape, &error);
      if (!outputs) {
        std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
        return 1;
      }
      for (size_t k = 0; k < outputs->size(); ++k) {
        const auto [low, high] = Quantiles((*outputs)[k].values, 1e-4);
        ranges << probe->Outputs()[k].name << ' ' << low << ' ' << high << '\n';
      }
      ++inputs;
    }
  }
  std::printf("%s: %zu inputs\n", argv[4], inputs);
  return 0;
}
