#include "engine/internal/text_detector.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace sorvanel::engine {
namespace {

// The detector's backbone halves the picture five times: each side a multiple of 32.
constexpr int kSideMultiple = 32;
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
// Lines whose boxes are lower than this (median, in the detector's pixels) are small
// text, 12 or 13 pixels: at that size the detector bridges the gaps between words
// that stand a few spaces apart (UI labels), and one box swallows a stroke of the
// next. Such a picture is detected again scaled by kSmallTextScale, when maxSide
// allows at least kMinRescale times the first scale.
constexpr float kSmallTextHeight = 16.f;
constexpr double kSmallTextScale = 2.0;
constexpr double kMinRescale = 1.4;
// Only the part of a picture that differs from its background is read: a screenshot
// or a scanned page is mostly empty, and the detector's cost grows with its area. A
// pixel is content when its grey differs from the background's by more than
// kContentContrast (JPEG's ringing and a photo's gradients stay below it near the
// border); the content's box is grown by kContentMargin pixels, so that the detector
// sees text in some surrounding as it was trained, and used only when it is at most
// kMaxContentShare of the picture (a photograph's is all of it).
constexpr int kContentContrast = 32;
constexpr int kContentMargin = 32;
constexpr double kMaxContentShare = 0.8;
// A picture larger than kFirstPassSide on its longest side is read at that side first
// (a quarter of the pixels of 1920, and of the detector's memory); when even its
// smaller text (the kLowHeightPercentile-th percentile of the boxes' heights) is at
// least kSmallTextHeight pixels high there, the detector sees it as well as at full
// size, and the full-size pass is skipped. The recogniser reads the crops from the
// picture itself either way. Measured on a 1435×2000 page of 45-pixel lines: the same
// text, 2.6 s instead of 3.9 and 233 MB of peak memory instead of 580.
constexpr int kFirstPassSide = 960;
constexpr size_t kLowHeightPercentile = 10;
// ImageNet's per-channel mean and deviation, in the B, G, R order in which the model
// was trained (PaddleOCR reads pictures with OpenCV, in BGR).
constexpr float kMean[3] = {0.485f, 0.456f, 0.406f};
constexpr float kDeviation[3] = {0.229f, 0.224f, 0.225f};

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

// The part of the picture that differs from its background (the median grey of its
// border), grown by kContentMargin; the whole picture when that part is most of it;
// an empty box for a picture of background alone.
cv::Rect ContentBox(const cv::Mat& picture) {
  const cv::Rect whole(0, 0, picture.cols, picture.rows);
  cv::Mat grey;
  cv::cvtColor(picture, grey, cv::COLOR_RGB2GRAY);
  std::vector<std::uint8_t> border;
  border.insert(border.end(), grey.ptr<std::uint8_t>(0), grey.ptr<std::uint8_t>(0) + grey.cols);
  border.insert(border.end(), grey.ptr<std::uint8_t>(grey.rows - 1),
                grey.ptr<std::uint8_t>(grey.rows - 1) + grey.cols);
  for (int y = 0; y < grey.rows; ++y) {
    border.push_back(grey.at<std::uint8_t>(y, 0));
    border.push_back(grey.at<std::uint8_t>(y, grey.cols - 1));
  }
  std::nth_element(border.begin(), border.begin() + border.size() / 2, border.end());
  const int background = border[border.size() / 2];
  cv::Mat differs;
  cv::absdiff(grey, cv::Scalar(background), differs);
  cv::threshold(differs, differs, kContentContrast, 1, cv::THRESH_BINARY);
  cv::Mat rows, columns;
  cv::reduce(differs, rows, 1, cv::REDUCE_SUM, CV_32S);
  cv::reduce(differs, columns, 0, cv::REDUCE_SUM, CV_32S);
  auto span = [](const cv::Mat& counts, int length, int* first, int* last) {
    const int* c = counts.ptr<int>(0);
    *first = 0;
    *last = length - 1;
    while (*first < length && c[*first] == 0) ++*first;
    while (*last > *first && c[*last] == 0) --*last;
  };
  rows = rows.t();
  int top = 0, bottom = 0, left = 0, right = 0;
  span(rows, grey.rows, &top, &bottom);
  if (top >= grey.rows) return {};
  span(columns, grey.cols, &left, &right);
  const cv::Rect box =
      cv::Rect(left - kContentMargin, top - kContentMargin, right - left + 1 + 2 * kContentMargin,
               bottom - top + 1 + 2 * kContentMargin) &
      whole;
  return box.area() > kMaxContentShare * whole.area() ? whole : box;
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
                                              BoxHeights* heightsOut) const {
  std::vector<Quad> boxes;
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

  // Planar B, G, R, normalised.
  const size_t plane = static_cast<size_t>(w) * h;
  std::vector<float> input(3 * plane);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = resized.ptr<std::uint8_t>(y);
    for (int x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * w + x;
      for (int c = 0; c < 3; ++c) {
        const float value = row[3 * x + (2 - c)] / 255.f;
        input[c * plane + at] = (value - kMean[c]) / kDeviation[c];
      }
    }
  }
  const std::int64_t shape[4] = {1, 3, h, w};
  std::optional<std::vector<FloatTensor>> outputs = model_->Run(input, shape, nullptr);
  if (!outputs || outputs->empty()) return boxes;
  const FloatTensor& map = outputs->front();
  if (map.shape.size() != 4 || map.shape[2] != h || map.shape[3] != w ||
      map.values.size() != plane) {
    return boxes;
  }
  input = {};
  const cv::Mat probability(h, w, CV_32FC1, const_cast<float*>(map.values.data()));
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
  const float toSrcX = static_cast<float>(srcW) / scaledW,
              toSrcY = static_cast<float>(srcH) / scaledH;
  std::vector<float> heights;
  for (const std::vector<cv::Point>& contour : contours) {
    if (contour.size() < 3) continue;
    float shortSide = 0;
    const Quad box = MiniBox(cv::minAreaRect(contour), &shortSide);
    if (shortSide < kMinBoxSide) continue;
    if (BoxScore(probability, box) < kBoxThreshold) continue;
    const std::vector<cv::Point> grown = Unclip(box);
    if (grown.size() < 3) continue;
    Quad grownBox = MiniBox(cv::minAreaRect(grown), &shortSide);
    if (shortSide < kMinGrownBoxSide) continue;
    heights.push_back(shortSide);
    for (cv::Point2f& p : grownBox) {
      p.x = std::clamp(std::round(p.x * toSrcX), 0.f, static_cast<float>(srcW - 1));
      p.y = std::clamp(std::round(p.y * toSrcY), 0.f, static_cast<float>(srcH - 1));
    }
    // Boxes that clipping to the picture left without area are dropped.
    if (std::hypot(grownBox[0].x - grownBox[1].x, grownBox[0].y - grownBox[1].y) <= kMinBoxSide ||
        std::hypot(grownBox[0].x - grownBox[3].x, grownBox[0].y - grownBox[3].y) <= kMinBoxSide) {
      continue;
    }
    boxes.push_back(grownBox);
  }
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
