#include "engine/internal/text_height.h"

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "engine/internal/content_box.h"

namespace sorvanel::engine {
namespace {

// Pieces of ink outside these bounds are not characters: specks and rules, frames,
// pictures and blocks of colour. Heights in pixels; a character piece is at most this
// many times as wide as high (Latin ligatures and joined script; not underlines).
constexpr int kMinPieceHeight = 4;
constexpr int kMaxPieceHeight = 400;
constexpr int kMaxPieceAspect = 3;
// Fewer character pieces than this tell nothing reliable.
constexpr size_t kMinPieces = 8;
// The percentile of the pieces' heights taken: above the x-height of Latin lower case
// and the short radicals of Chinese, at the height of capitals, ascenders and whole
// Chinese characters.
constexpr size_t kHeightPercentile = 75;

}  // namespace

float TextHeight(const cv::Mat& picture) {
  const cv::Mat ink = InkMask(picture);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<int> heights;
  for (int i = 1; i < count; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (h < kMinPieceHeight || h > kMaxPieceHeight || w > kMaxPieceAspect * h) continue;
    heights.push_back(h);
  }
  if (heights.size() < kMinPieces) return 0;
  const size_t k = heights.size() * kHeightPercentile / 100;
  std::nth_element(heights.begin(), heights.begin() + k, heights.end());
  return static_cast<float>(heights[k]);
}

}  // namespace sorvanel::engine
