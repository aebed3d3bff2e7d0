#include "engine/internal/detection_tiles.h"

#include <algorithm>
#include <cmath>

namespace sorvanel::engine {
namespace {

// A tile of at most this many pixels keeps the detector's memory near 100 MB (about
// 190 MB per million pixels of input, measured with bench/model_timing), so that two
// workers, or a call and its helper, stay within a few hundred; it runs at 21-24 G
// multiply-adds per second against 17 for a picture of 1.2 million pixels.
constexpr int kTilePixels = 1024 * 512;
// Pictures up to this wide are cut in full-width rows only: no line is cut across.
constexpr int kMaxRowWidth = 1280;
// The width of the columns of wider pictures.
constexpr int kTileWidth = 1024;
// Boxes of two tiles that share at least this share of the smaller one's height are on
// one line (distinct lines overlap by their grown margins only).
constexpr float kSameLineShare = 0.5f;
// A box whose hull with another is at most this much larger than itself holds the
// other.
constexpr float kInsideSlack = 1.05f;

// Cuts `length` into `count` spans that overlap by `overlap`: the starts, and the
// common span length.
std::vector<int> Starts(int length, int span, int overlap, int* spanOut) {
  const int count =
      span >= length ? 1 : 1 + (length - span + (span - overlap) - 1) / (span - overlap);
  const int common = std::min(length, (length + (count - 1) * overlap + count - 1) / count);
  std::vector<int> starts;
  for (int i = 0; i < count; ++i)
    starts.push_back(std::min(i * (common - overlap), length - common));
  *spanOut = common;
  return starts;
}

cv::Rect2f HullOf(const Quad& q) {
  const float left = std::min({q[0].x, q[1].x, q[2].x, q[3].x});
  const float top = std::min({q[0].y, q[1].y, q[2].y, q[3].y});
  const float right = std::max({q[0].x, q[1].x, q[2].x, q[3].x});
  const float bottom = std::max({q[0].y, q[1].y, q[2].y, q[3].y});
  return {left, top, right - left, bottom - top};
}

// Two boxes are one line seen by two tiles when they share half of the smaller one's
// height and some of its length (a line cut across by a column's edge, or whole in one
// tile and cut by the other's top or bottom).
bool SameLine(const cv::Rect2f& a, const cv::Rect2f& b) {
  const float across = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  const float along = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  return along > 0 && across >= kSameLineShare * std::min(a.height, b.height);
}

Quad QuadOf(const cv::Rect2f& r) {
  return {cv::Point2f(r.x, r.y), cv::Point2f(r.x + r.width, r.y),
          cv::Point2f(r.x + r.width, r.y + r.height), cv::Point2f(r.x, r.y + r.height)};
}

}  // namespace

std::vector<cv::Rect> LayOutTiles(cv::Size scaled, int overlap) {
  if (scaled.width <= 0 || scaled.height <= 0) return {};
  if (scaled.area() <= kTilePixels) return {cv::Rect(cv::Point(0, 0), scaled)};
  int width = 0, height = 0;
  const std::vector<int> xs = Starts(
      scaled.width, scaled.width <= kMaxRowWidth ? scaled.width : kTileWidth, overlap, &width);
  const int rowHeight = std::max(2 * overlap + 1, kTilePixels / width);
  const std::vector<int> ys = Starts(scaled.height, rowHeight, overlap, &height);
  std::vector<cv::Rect> tiles;
  for (int y : ys) {
    for (int x : xs) tiles.emplace_back(x, y, width, height);
  }
  return tiles;
}

std::vector<Quad> MergeTileBoxes(const std::vector<std::vector<Quad>>& perTile) {
  struct Box {
    Quad quad;
    cv::Rect2f hull;
    size_t tile;
    bool merged = false;  // a hull of several tiles' boxes: its quad is the hull
  };
  std::vector<Box> boxes;
  for (size_t t = 0; t < perTile.size(); ++t) {
    for (const Quad& q : perTile[t]) boxes.push_back({q, HullOf(q), t});
  }
  if (perTile.size() <= 1) {
    std::vector<Quad> quads;
    for (const Box& b : boxes) quads.push_back(b.quad);
    return quads;
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < boxes.size(); ++i) {
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        if (boxes[i].tile == boxes[j].tile && !boxes[i].merged && !boxes[j].merged) continue;
        if (!SameLine(boxes[i].hull, boxes[j].hull)) continue;
        // A piece inside a whole line leaves the line's own box, turned as it is.
        const cv::Rect2f both = boxes[i].hull | boxes[j].hull;
        const size_t larger = boxes[i].hull.area() >= boxes[j].hull.area() ? i : j;
        if (both.area() <= kInsideSlack * boxes[larger].hull.area()) {
          if (larger == j) boxes[i] = boxes[j];
        } else {
          boxes[i].hull = both;
          boxes[i].quad = QuadOf(both);
          boxes[i].merged = true;
        }
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
        changed = true;
        --j;
      }
    }
  }
  std::vector<Quad> quads;
  for (const Box& b : boxes) quads.push_back(b.quad);
  return quads;
}

}  // namespace sorvanel::engine
