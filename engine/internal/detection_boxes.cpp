#include "engine/internal/detection_boxes.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

#include <opencv2/imgproc.hpp>

namespace sorvanel::engine {
namespace {

// Pixels of probability above this are text: DB's binarisation threshold, as trained.
constexpr float kPixelThreshold = 0.3f;
// A box whose mean probability is under this is noise (PP-OCR's box_thresh).
constexpr float kBoxThreshold = 0.6f;
// DB's maps shrink each text region when training; a box is grown back by its area
// times this ratio over its perimeter (PP-OCR's unclip_ratio).
constexpr double kUnclipRatio = 1.5;
// Boxes with a shorter side (in map pixels) are specks, before and after growing.
constexpr float kMinBoxSide = 3.f;
constexpr float kMinGrownBoxSide = kMinBoxSide + 2.f;
// A picture with more candidate regions than this is noise (halftone, texture);
// the largest are kept. PP-OCR's max_candidates.
constexpr size_t kMaxCandidates = 1000;
// The rotated rectangle's corners as top-left, top-right, bottom-right, bottom-left,
// and its shorter side.
Quad MiniBox(const cv::RotatedRect& rect, float* shortSide) {
  cv::Point2f p[4];
  rect.points(p);
  std::sort(p, p + 4, [](const cv::Point2f& a, const cv::Point2f& b) { return a.x < b.x; });
  Quad box;
  if (p[0].y <= p[1].y) {
    box[0] = p[0];
    box[3] = p[1];
  } else {
    box[0] = p[1];
    box[3] = p[0];
  }
  if (p[2].y <= p[3].y) {
    box[1] = p[2];
    box[2] = p[3];
  } else {
    box[1] = p[3];
    box[2] = p[2];
  }
  *shortSide = std::min(rect.size.width, rect.size.height);
  return box;
}

// The mean probability inside the box.
float BoxScore(const cv::Mat& probability, const Quad& box) {
  const int w = probability.cols, h = probability.rows;
  float minX = box[0].x, maxX = box[0].x, minY = box[0].y, maxY = box[0].y;
  for (const cv::Point2f& p : box) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const int x0 = std::clamp(static_cast<int>(std::floor(minX)), 0, w - 1);
  const int x1 = std::clamp(static_cast<int>(std::ceil(maxX)), 0, w - 1);
  const int y0 = std::clamp(static_cast<int>(std::floor(minY)), 0, h - 1);
  const int y1 = std::clamp(static_cast<int>(std::ceil(maxY)), 0, h - 1);
  cv::Mat mask = cv::Mat::zeros(y1 - y0 + 1, x1 - x0 + 1, CV_8UC1);
  std::vector<cv::Point> corners;
  for (const cv::Point2f& p : box) {
    corners.emplace_back(static_cast<int>(p.x) - x0, static_cast<int>(p.y) - y0);
  }
  cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{corners}, cv::Scalar(1));
  return static_cast<float>(
      cv::mean(probability(cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1)), mask)[0]);
}

// The box grown by DB's unclip distance; empty when the offset fails.
std::vector<cv::Point> Unclip(const Quad& box) {
  double area = 0, perimeter = 0;
  for (int i = 0; i < 4; ++i) {
    const cv::Point2f& a = box[i];
    const cv::Point2f& b = box[(i + 1) % 4];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    perimeter += std::hypot(a.x - b.x, a.y - b.y);
  }
  area = std::abs(area) / 2;
  if (perimeter <= 0) return {};
  const double distance = area * kUnclipRatio / perimeter;
  ClipperLib::Path path;
  for (const cv::Point2f& p : box) {
    path.emplace_back(static_cast<ClipperLib::cInt>(std::lround(p.x)),
                      static_cast<ClipperLib::cInt>(std::lround(p.y)));
  }
  ClipperLib::ClipperOffset offset;
  offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  ClipperLib::Paths grown;
  offset.Execute(grown, distance);
  if (grown.empty()) return {};
  std::vector<cv::Point> points;
  for (const ClipperLib::IntPoint& p : grown.front()) {
    points.emplace_back(static_cast<int>(p.X), static_cast<int>(p.Y));
  }
  return points;
}

}  // namespace

std::vector<std::vector<cv::Point>> CandidateRegions(const cv::Mat& probability) {
  cv::Mat bitmap;
  cv::threshold(probability, bitmap, kPixelThreshold, 255, cv::THRESH_BINARY);
  bitmap.convertTo(bitmap, CV_8UC1);
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(bitmap, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
  if (contours.size() > kMaxCandidates) {
    std::partial_sort(contours.begin(), contours.begin() + kMaxCandidates, contours.end(),
                      [](const auto& a, const auto& b) { return a.size() > b.size(); });
    contours.resize(kMaxCandidates);
  }
  return contours;
}

std::optional<Quad> GrownBox(const cv::Mat& probability, const std::vector<cv::Point>& contour,
                             float* height) {
  if (contour.size() < 3) return std::nullopt;
  float shortSide = 0;
  const Quad box = MiniBox(cv::minAreaRect(contour), &shortSide);
  if (shortSide < kMinBoxSide) return std::nullopt;
  if (BoxScore(probability, box) < kBoxThreshold) return std::nullopt;
  const std::vector<cv::Point> grown = Unclip(box);
  if (grown.size() < 3) return std::nullopt;
  const Quad grownBox = MiniBox(cv::minAreaRect(grown), &shortSide);
  if (shortSide < kMinGrownBoxSide) return std::nullopt;
  *height = shortSide;
  return grownBox;
}

std::vector<Quad> BoxesFromProbabilities(const cv::Mat& probability, cv::Size scaled,
                                         cv::Size source, std::vector<float>* heights) {
  const float toSrcX = static_cast<float>(source.width) / scaled.width,
              toSrcY = static_cast<float>(source.height) / scaled.height;
  std::vector<Quad> boxes;
  for (const std::vector<cv::Point>& contour : CandidateRegions(probability)) {
    float height = 0;
    std::optional<Quad> box = GrownBox(probability, contour, &height);
    if (!box) continue;
    heights->push_back(height);
    for (cv::Point2f& p : *box) {
      p.x = std::clamp(std::round(p.x * toSrcX), 0.f, static_cast<float>(source.width - 1));
      p.y = std::clamp(std::round(p.y * toSrcY), 0.f, static_cast<float>(source.height - 1));
    }
    // Boxes that clipping to the picture left without area are dropped.
    const Quad& b = *box;
    if (std::hypot(b[0].x - b[1].x, b[0].y - b[1].y) <= kMinBoxSide ||
        std::hypot(b[0].x - b[3].x, b[0].y - b[3].y) <= kMinBoxSide) {
      continue;
    }
    boxes.push_back(b);
  }
  return boxes;
}

}  // namespace sorvanel::engine
