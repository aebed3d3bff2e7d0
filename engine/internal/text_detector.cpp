#include "engine/internal/text_detector.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "engine/internal/content_box.h"
#include "engine/internal/detection_boxes.h"
#include "engine/internal/detection_tiles.h"
#include "engine/internal/input_tensor.h"
#include "engine/internal/text_height.h"
#include "engine/internal/two_threads.h"

namespace sorvanel::engine {
namespace {

// The detector's backbone halves the picture five times: each side a multiple of 32.
constexpr int kSideMultiple = 32;
// The detector reads a picture in one pass, at the scale that makes its text (its
// TextHeight: capitals, ascenders, Chinese characters) at least kTargetTextHeight
// pixels high, and text larger than kLargeTextHeight that high, though never smaller
// than PP-OCR's first pass would (kFirstPassSide), so that a smaller text beside a
// large one (a heading's body line) stays readable. Measured on the engine's reading
// set (bench/reading_bench): at a target of 14 (boxes of 18 pixels) code loses its
// punctuation (8 % of its characters), at 24 prose reads worse than at 20 (1.0 against
// 0.2 %); below boxes of 16 pixels the detector bridges the gaps between words a few
// spaces apart (UI labels) and one box swallows a stroke of the next line.
constexpr double kTargetTextHeight = 20.0;
constexpr double kLargeTextHeight = 20.0;
// Small text is read at most this much enlarged.
constexpr double kMaxUpscale = 2.0;
// Where the picture does not show its text's height (a photograph), it is read as
// PP-OCR reads it, at most kFirstPassSide on its longest side; when the boxes found are
// lower than kSmallTextHeight (median, in the detector's pixels), it is read again
// kSmallTextScale times as large, if that is at least kMinRescale times the first scale.
constexpr int kFirstPassSide = 960;
constexpr float kSmallTextHeight = 16.f;
// Where the height was known, the picture is read again only when its boxes came out
// lower than this (Chinese characters' boxes are as high as the text, Latin ones a
// third higher: both are at least 20 pixels at kTargetTextHeight).
constexpr float kForetoldSmallHeight = 12.f;
constexpr double kSmallTextScale = 2.0;
constexpr double kMinRescale = 1.4;
// Neighbouring tiles share this many of the detector's pixels: more than a line's box
// at the target height, and more than most at an unknown one.
constexpr int kOverlap = 64;
constexpr int kOverlapUnknownHeight = 128;
// The scaled picture has at most this many pixels (the protocol's largest picture).
constexpr double kMaxDetectorPixels = 40e6;

double Median(std::vector<float> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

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
                                              std::vector<float>* heights) const {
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
  return BoxesFromProbabilities(probability, cv::Size(scaledW, scaledH), cv::Size(srcW, srcH),
                                heights);
}

std::vector<Quad> TextDetector::DetectInTiles(const cv::Mat& picture, double scale, int overlap,
                                              const std::function<bool()>& helperWanted,
                                              std::vector<float>* heights,
                                              DetectionStats* stats) const {
  const cv::Size scaled(std::max(1, static_cast<int>(std::lround(picture.cols * scale))),
                        std::max(1, static_cast<int>(std::lround(picture.rows * scale))));
  const std::vector<cv::Rect> tiles = LayOutTiles(scaled, overlap);
  std::vector<std::vector<Quad>> perTile(tiles.size());
  std::vector<std::vector<float>> tileHeights(tiles.size());
  const cv::Rect whole(0, 0, picture.cols, picture.rows);
  RunOnTwoThreads(
      tiles.size(),
      [&](size_t i) {
        // The tile's part of the picture, scaled by the same factor.
        const cv::Rect& t = tiles[i];
        const cv::Rect source =
            cv::Rect(cv::Point(static_cast<int>(std::floor(t.x / scale)),
                               static_cast<int>(std::floor(t.y / scale))),
                     cv::Point(static_cast<int>(std::ceil((t.x + t.width) / scale)),
                               static_cast<int>(std::ceil((t.y + t.height) / scale)))) &
            whole;
        if (source.empty()) return;
        perTile[i] = DetectAtScale(picture(source), scale, &tileHeights[i]);
        for (Quad& box : perTile[i]) {
          for (cv::Point2f& p : box) p += cv::Point2f(source.tl());
        }
      },
      helperWanted);
  for (const std::vector<float>& h : tileHeights)
    heights->insert(heights->end(), h.begin(), h.end());
  if (stats != nullptr) {
    ++stats->passes;
    stats->tiles += static_cast<int>(tiles.size());
    for (const cv::Rect& t : tiles) stats->pixels += static_cast<double>(t.area());
  }
  return MergeTileBoxes(perTile);
}

std::vector<Quad> TextDetector::Detect(const cv::Mat& whole, int maxSide, bool tiles,
                                       const std::function<bool()>& helperWanted,
                                       DetectionStats* stats) const {
  if (whole.empty() || maxSide < kSideMultiple) return {};
  const cv::Rect content = ContentBox(whole);
  if (content.empty()) return {};
  const cv::Mat picture = whole(content);
  const int longest = std::max(picture.cols, picture.rows);
  const float textHeight = TextHeight(picture);
  double scale = std::min(1.0, static_cast<double>(kFirstPassSide) / longest);
  if (textHeight > 0 && textHeight < kTargetTextHeight) {
    scale = std::min(kMaxUpscale, kTargetTextHeight / textHeight);
  } else if (textHeight > 0) {
    // Large text is shrunk no further than PP-OCR's first pass would: the height is
    // that of most of the text, and a smaller text beside a large one (a heading's
    // body line) must stay readable.
    scale = std::max(scale, std::min(1.0, kLargeTextHeight / textHeight));
  }
  // Without tiles, the picture is read whole, within the side cap.
  const double cap =
      std::min(tiles ? kMaxUpscale : static_cast<double>(maxSide) / longest,
               std::sqrt(kMaxDetectorPixels / (static_cast<double>(picture.cols) * picture.rows)));
  scale = std::min(scale, cap);
  const int overlap = textHeight > 0 ? kOverlap : kOverlapUnknownHeight;
  std::vector<float> heights;
  std::vector<Quad> boxes = DetectInTiles(picture, scale, overlap, helperWanted, &heights, stats);
  // Small text that the height did not foretell is read again, larger.
  const double larger = std::min(scale * kSmallTextScale, cap);
  const float small = textHeight > 0 ? kForetoldSmallHeight : kSmallTextHeight;
  if (!boxes.empty() && Median(heights) < small && larger >= scale * kMinRescale) {
    heights.clear();
    boxes = DetectInTiles(picture, larger, overlap, helperWanted, &heights, stats);
  }
  for (Quad& box : boxes) {
    for (cv::Point2f& p : box) p += cv::Point2f(content.tl());
  }
  return boxes;
}

}  // namespace sorvanel::engine
