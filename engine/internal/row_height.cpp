#include "engine/internal/row_height.h"

#include <algorithm>
#include <cmath>

namespace sorvanel::engine {
namespace {

// A box is much lower than a line box of its row when that box holds at least
// kHeldShare of its height and is at least kMuchHigher times as high: a line's box
// reaches from its ascenders to its descenders, about 1.4 times its x-height, and
// text in a smaller font beside it (a label, a superscript) is rarely that much lower
// and as well held.
constexpr float kHeldShare = 0.8f;
constexpr float kMuchHigher = 1.3f;
// The line box that measures a row is an ordinary one: at most this many times the
// median height of the picture's boxes (which may be an x-height where many boxes hug
// low ink); a heading's box, or two lines merged into one, are no measure of a line.
constexpr float kOrdinaryHeight = 1.5f;
// Only a box whose top lies this fraction of the line's height below the line's top is
// grown: ink without ascenders. Digits and capitals reach the line's top and only miss
// its descenders, and a superscript reaches it too.
constexpr float kTopDrop = 0.2f;
// A box grows to at most this many times its own height.
constexpr float kMaxGrowth = 4.5f;

using Hull = QuadHull;

// Whether box `o` holds most of box `h`'s height.
bool Holds(const Hull& o, const Hull& h) {
  return std::min(h.bottom, o.bottom) - std::max(h.top, o.top) >= kHeldShare * (h.bottom - h.top);
}

float MedianHeight(const std::vector<Hull>& hulls) {
  std::vector<float> heights;
  for (const Hull& h : hulls) heights.push_back(h.bottom - h.top);
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

}  // namespace

std::vector<RowExtent> RowExtents(const std::vector<Quad>& boxes) {
  std::vector<Hull> hulls;
  for (const Quad& box : boxes) hulls.push_back(QuadHullOf(box));
  std::vector<RowExtent> extents;
  for (const Hull& h : hulls) extents.push_back({h.top, h.bottom});
  if (boxes.empty()) return extents;
  const float ordinary = kOrdinaryHeight * MedianHeight(hulls);
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (!IsLevel(boxes[i])) continue;
    const Hull& h = hulls[i];
    const float height = h.bottom - h.top;
    for (size_t j = 0; j < boxes.size(); ++j) {
      const Hull& o = hulls[j];
      const float other = o.bottom - o.top;
      if (j == i || !IsLevel(boxes[j]) || other < height || other > ordinary ||
          other > kMaxGrowth * height || !Holds(o, h)) {
        continue;
      }
      extents[i].top = std::min(extents[i].top, o.top);
      extents[i].bottom = std::max(extents[i].bottom, o.bottom);
    }
  }
  return extents;
}

bool HugsLowInk(const Quad& box, const RowExtent& row) {
  const float top = std::min({box[0].y, box[1].y, box[2].y, box[3].y});
  const float bottom = std::max({box[0].y, box[1].y, box[2].y, box[3].y});
  const float line = row.bottom - row.top;
  return IsLevel(box) && line >= kMuchHigher * (bottom - top) && top - row.top >= kTopDrop * line;
}

std::vector<Quad> GrowToRowHeight(std::vector<Quad> boxes, const std::vector<RowExtent>& extents) {
  for (size_t i = 0; i < boxes.size(); ++i) {
    Quad& box = boxes[i];
    const RowExtent& row = extents[i];
    if (!HugsLowInk(box, row)) continue;
    box[0].y = box[1].y = row.top;
    box[2].y = box[3].y = row.bottom;
  }
  return boxes;
}

}  // namespace sorvanel::engine
