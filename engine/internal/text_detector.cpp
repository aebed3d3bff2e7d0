#include "engine/internal/text_detector.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "engine/internal/content_box.h"
#include "engine/internal/detection_boxes.h"
#include "engine/internal/input_tensor.h"

namespace sorvanel::engine {
namespace {

// The detector's backbone halves the picture five times: each side a multiple of 32.
constexpr int kSideMultiple = 32;
// Lines whose boxes are lower than this (median, in the detector's pixels) are small
// text, 12 or 13 pixels: at that size the detector bridges the gaps between words
// that stand a few spaces apart (UI labels), and one box swallows a stroke of the
// next. Such a picture is detected again scaled by kSmallTextScale, when maxSide
// allows at least kMinRescale times the first scale.
constexpr float kSmallTextHeight = 16.f;
constexpr double kSmallTextScale = 2.0;
constexpr double kMinRescale = 1.4;
// A picture larger than kFirstPassSide on its longest side is read at that side first
// (a quarter of the pixels of 1920, and of the detector's memory); when even its
// smaller text (the kLowHeightPercentile-th percentile of the boxes' heights) is at
// least kSmallTextHeight pixels high there, the detector sees it as well as at full
// size, and the full-size pass is skipped. The recogniser reads the crops from the
// picture itself either way. Measured on a 1435×2000 page of 45-pixel lines: the same
// text, 2.6 s instead of 3.9 and 233 MB of peak memory instead of 580.
constexpr int kFirstPassSide = 960;
constexpr size_t kLowHeightPercentile = 10;

}  // namespace

std::unique_ptr<TextDetector> TextDetector::Load(const std::string& modelPath, std::string* error) {
  std::unique_ptr<OnnxModel> model = OnnxModel::Load(modelPath, error);
  if (!model) return nullptr;
  const std::vector<std::int64_t>& in = model->Inputs().front().shape;
  const std::vector<std::int64_t>& out = model->Outputs().front().shape;
  if (in.size() != 4 || in[1] != 3 || out.size() != 4) {
    *error = modelPath + ": not a text detection model (input N×3×H×W, output N×1×H×W)";
    return nullptr;
  }
  return std::unique_ptr<TextDetector>(new TextDetector(std::move(model)));
}

std::vector<Quad> TextDetector::DetectAtScale(const cv::Mat& picture, double scale,
                                              BoxHeights* heightsOut) const {
  *heightsOut = {};
  const int srcW = picture.cols, srcH = picture.rows;
  // Scaled, then padded (not stretched) to multiples of 32: stretching a 43-pixel line
  // to 32 or 64 pixels distorts its characters, and the padding also gives text that
  // touches the picture's edge some margin.
  const int scaledW = std::max(1, static_cast<int>(std::lround(srcW * scale)));
  const int scaledH = std::max(1, static_cast<int>(std::lround(srcH * scale)));
  auto padSide = [](int side) {
    return (side + kSideMultiple - 1) / kSideMultiple * kSideMultiple;
  };
  const int w = padSide(scaledW), h = padSide(scaledH);
  cv::Mat resized;
  if (scaledW == srcW && scaledH == srcH) {
    resized = picture;
  } else {
    cv::resize(picture, resized, cv::Size(scaledW, scaledH), 0, 0,
               scale < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
  }
  cv::copyMakeBorder(resized, resized, 0, h - scaledH, 0, w - scaledW, cv::BORDER_REPLICATE);

  const size_t plane = static_cast<size_t>(w) * h;
  std::vector<float> input(3 * plane);
  WritePlanes(resized, ImageNetNormalization(), w, input.data());
  const std::int64_t shape[4] = {1, 3, h, w};
  std::optional<std::vector<FloatTensor>> outputs = model_->Run(input, shape, nullptr);
  if (!outputs || outputs->empty()) return {};
  const FloatTensor& map = outputs->front();
  if (map.shape.size() != 4 || map.shape[2] != h || map.shape[3] != w ||
      map.values.size() != plane) {
    return {};
  }
  input = {};
  const cv::Mat probability(h, w, CV_32FC1, const_cast<float*>(map.values.data()));
  std::vector<float> heights;
  std::vector<Quad> boxes = BoxesFromProbabilities(probability, cv::Size(scaledW, scaledH),
                                                   cv::Size(srcW, srcH), &heights);
  if (!heights.empty()) {
    std::sort(heights.begin(), heights.end());
    heightsOut->median = heights[heights.size() / 2];
    heightsOut->low = heights[heights.size() * kLowHeightPercentile / 100];
  }
  return boxes;
}

std::vector<Quad> TextDetector::Detect(const cv::Mat& whole, int maxSide) const {
  if (whole.empty() || maxSide < kSideMultiple) return {};
  const cv::Rect content = ContentBox(whole);
  if (content.empty()) return {};
  const cv::Mat picture = whole(content);
  const int longest = std::max(picture.cols, picture.rows);
  const double scale = std::min(1.0, static_cast<double>(maxSide) / longest);
  // A large picture is read first at a side of kFirstPassSide; only when some of its
  // text is small there is it read again at the full scale.
  const double firstScale = std::min(scale, static_cast<double>(kFirstPassSide) / longest);
  BoxHeights heights;
  std::vector<Quad> boxes = DetectAtScale(picture, firstScale, &heights);
  if (firstScale < scale && (boxes.empty() || heights.low < kSmallTextHeight)) {
    boxes = DetectAtScale(picture, scale, &heights);
  }
  // Small text is read again at twice the size, when the side cap allows.
  const double larger = std::min(kSmallTextScale, static_cast<double>(maxSide) / longest);
  if (!boxes.empty() && heights.median < kSmallTextHeight && larger > scale * kMinRescale) {
    boxes = DetectAtScale(picture, larger, &heights);
  }
  for (Quad& box : boxes) {
    for (cv::Point2f& p : box)
      p += cv::Point2f(static_cast<float>(content.x), static_cast<float>(content.y));
  }
  return boxes;
}

}  // namespace sorvanel::engine
