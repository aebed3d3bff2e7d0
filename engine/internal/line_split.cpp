#include "engine/internal/line_split.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <opencv2/imgproc.hpp>

#include "engine/internal/ink_rows.h"

namespace sorvanel::engine {
namespace {

// Boxes looked into: nearly level (the top edge rises or falls by at most kMaxSlope of
// the length), at least kMinSplitHeight pixels high, at least kMinLineAspect times as
// long as half their height (a box of one or two characters, "三", stays whole), and,
// among at least kMinBoxesForMedian boxes, at least kMinMergedHeight times their
// median height.
constexpr float kMaxSlope = 0.05f;
constexpr int kMinSplitHeight = 16;
constexpr float kMinLineAspect = 3.f;
constexpr size_t kMinBoxesForMedian = 3;
constexpr float kMinMergedHeight = 1.6f;
// The thinnest row of ink between these fractions of the ink's height, at most
// kMaxWaistInk of the box's typical row (the median of its inked rows), is where the
// lines meet. Two lines of 34-pixel bold Chinese at 31 pixels apart thin out there to
// about half; the halves' reading decides.
constexpr double kWaistFrom = 0.3;
constexpr double kWaistTo = 0.7;
constexpr double kMaxWaistInk = 0.7;
// The characters of the two lines reach past the cut: each half keeps this fraction of
// its height beyond it.
constexpr float kOverlap = 0.05f;
// The halves replace the whole when their characters' mean score is higher by this.
constexpr double kMinScoreGain = 0.05;

// The row of `rows` at which its ink thins out between two lines, if it does.
std::optional<int> Waist(const cv::Mat& rows) {
  const cv::Mat ink = CropInk(rows);
  const std::vector<int> inkRows = InkPerRow(ink);
  int top = 0, bottom = ink.rows - 1;
  while (top < ink.rows && inkRows[top] == 0) ++top;
  while (bottom > top && inkRows[bottom] == 0) --bottom;
  if (top >= ink.rows || bottom - top + 1 < kMinSplitHeight) return std::nullopt;
  std::vector<int> inked;
  for (int y = top; y <= bottom; ++y) {
    if (inkRows[y] > 0) inked.push_back(inkRows[y]);
  }
  std::nth_element(inked.begin(), inked.begin() + inked.size() / 2, inked.end());
  const int height = bottom - top + 1;
  const auto from = inkRows.begin() + top + static_cast<int>(kWaistFrom * height);
  const auto to = inkRows.begin() + top + static_cast<int>(kWaistTo * height) + 1;
  const auto waist = std::min_element(from, to);
  if (*waist > kMaxWaistInk * inked[inked.size() / 2]) return std::nullopt;
  return static_cast<int>(waist - inkRows.begin());
}

double Mean(const LineReading& reading) {
  double sum = 0;
  for (const RecognizedChar& c : reading.chars) sum += c.score;
  return reading.chars.empty() ? 0 : sum / static_cast<double>(reading.chars.size());
}

}  // namespace

std::vector<SplitCandidate> FindMergedLines(const cv::Mat& picture,
                                            const std::vector<Quad>& boxes) {
  std::vector<float> heights;
  for (const Quad& box : boxes) heights.push_back(box[3].y - box[0].y);
  std::vector<float> sorted = heights;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const float tall =
      boxes.size() >= kMinBoxesForMedian ? kMinMergedHeight * sorted[sorted.size() / 2] : 0.f;
  std::vector<SplitCandidate> candidates;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Quad& box = boxes[i];
    const float left = std::min(box[0].x, box[3].x), right = std::max(box[1].x, box[2].x);
    const float top = std::min(box[0].y, box[1].y), bottom = std::max(box[2].y, box[3].y);
    if (heights[i] < tall || std::abs(box[1].y - box[0].y) > kMaxSlope * (right - left) ||
        right - left < kMinLineAspect * (bottom - top) / 2) {
      continue;
    }
    const cv::Rect area =
        cv::Rect(
            cv::Point(static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top))),
            cv::Point(static_cast<int>(std::ceil(right)), static_cast<int>(std::ceil(bottom)))) &
        cv::Rect(0, 0, picture.cols, picture.rows);
    if (area.empty()) continue;
    const std::optional<int> waist = Waist(picture(area));
    if (!waist) continue;
    const float cut = static_cast<float>(area.y + *waist);
    const float upper = cut + kOverlap * (cut - top), lower = cut - kOverlap * (bottom - cut);
    candidates.push_back(
        {i, Quad{cv::Point2f(left, top), {right, top}, {right, upper}, {left, upper}},
         Quad{cv::Point2f(left, lower), {right, lower}, {right, bottom}, {left, bottom}}});
  }
  return candidates;
}

bool ReadsBetterSplit(const LineReading& whole, const LineReading& upper,
                      const LineReading& lower) {
  if (upper.chars.empty() || lower.chars.empty()) return false;
  const double halves = (Mean(upper) * static_cast<double>(upper.chars.size()) +
                         Mean(lower) * static_cast<double>(lower.chars.size())) /
                        static_cast<double>(upper.chars.size() + lower.chars.size());
  return halves > Mean(whole) + kMinScoreGain;
}

}  // namespace sorvanel::engine
