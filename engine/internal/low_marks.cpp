#include "engine/internal/low_marks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "engine/internal/row_height.h"

namespace sorvanel::engine {
namespace {

// Only nearly level boxes whose line is at least this many pixels high take in marks.
constexpr float kMinHeight = 8.f;
// A low mark lies within the box's band (give or take kBandSlack of its height: a dash
// drawn on the line's middle, an ideographic comma on its foot) and is at most
// kLowMark of the box's height high and kWideMark wide: dashes, dots, commas and the
// x-height letters beside them. Taller ink (a capital, an icon, a table's rule) ends
// the search.
constexpr float kBandSlack = 0.1f;
constexpr float kLowMark = 0.7f;
constexpr float kWideMark = 2.f;
// Marks follow each other, and the box, at most kMaxMarkGap of the box's height apart
// (a space of a terminal's font is half its height), and reach at most kMaxReach
// heights beyond the box.
constexpr float kMaxMarkGap = 0.8f;
constexpr float kMaxReach = 12.f;
// Shorter continuations are left to the crop's margin (a full stop, the soft edge of a
// letter), as line_ends.h leaves them.
constexpr float kMinReach = 0.25f;
// A box that hugs low ink is read with the line that took in its marks when at least
// this fraction of its length lies in that line's box (which then takes in all of it).
constexpr float kSwallowed = 0.5f;
// A pixel is ink when its grey differs from the band's background (its median) by
// more than this.
constexpr int kInkContrast = 48;

using Hull = QuadHull;

// A piece of ink in picture pixels: its box, and whether it is a low mark.
struct Piece {
  int left, top, right, bottom;  // right and bottom one past
  bool mark;
};

bool Covered(const std::vector<Hull>& hulls, const std::vector<bool>& low, const Piece& p) {
  const float x = (p.left + p.right) / 2.f, y = (p.top + p.bottom) / 2.f;
  for (size_t j = 0; j < hulls.size(); ++j) {
    const Hull& h = hulls[j];
    if (!low[j] && x >= h.left && x <= h.right && y >= h.top && y <= h.bottom) return true;
  }
  return false;
}

// The pieces of ink in columns [from, to) of the band around `h` (a box's line), other
// than those of the boxes that are not `low`.
std::vector<Piece> Pieces(const cv::Mat& picture, const Hull& h, int from, int to,
                          const std::vector<Hull>& hulls, const std::vector<bool>& low) {
  const float height = h.bottom - h.top;
  const int top = std::max(0, static_cast<int>(std::floor(h.top - height / 2)));
  const int bottom = std::min(picture.rows, static_cast<int>(std::ceil(h.bottom + height / 2)));
  if (to - from < 1 || bottom - top < 2) return {};
  cv::Mat grey, ink;
  cv::cvtColor(picture(cv::Range(top, bottom), cv::Range(from, to)), grey, cv::COLOR_RGB2GRAY);
  std::vector<std::uint8_t> pixels(grey.begin<std::uint8_t>(), grey.end<std::uint8_t>());
  std::nth_element(pixels.begin(), pixels.begin() + pixels.size() / 2, pixels.end());
  cv::absdiff(grey, cv::Scalar(pixels[pixels.size() / 2]), ink);
  cv::threshold(ink, ink, kInkContrast, 255, cv::THRESH_BINARY);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<Piece> pieces;
  const float slack = kBandSlack * height;
  for (int i = 1; i < count; ++i) {
    Piece p;
    p.left = from + stats.at<int>(i, cv::CC_STAT_LEFT);
    p.top = top + stats.at<int>(i, cv::CC_STAT_TOP);
    p.right = p.left + stats.at<int>(i, cv::CC_STAT_WIDTH);
    p.bottom = p.top + stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (p.bottom <= h.top || p.top >= h.bottom) continue;  // beside the band
    if (Covered(hulls, low, p)) continue;
    p.mark = p.top >= h.top - slack && p.bottom <= h.bottom + slack &&
             p.bottom - p.top <= kLowMark * height && p.right - p.left <= kWideMark * height;
    pieces.push_back(p);
  }
  return pieces;
}

// How far the marks among `pieces` continue the line `h` leftwards (step -1) or
// rightwards (+1): the new end, or the old one.
float Continue(std::vector<Piece> pieces, const Hull& h, int step) {
  const float gap = kMaxMarkGap * (h.bottom - h.top);
  // The pieces by their ends nearest the box, nearest first.
  std::sort(pieces.begin(), pieces.end(), [step](const Piece& a, const Piece& b) {
    return step < 0 ? a.right > b.right : a.left < b.left;
  });
  float end = step < 0 ? h.left : h.right;
  for (const Piece& p : pieces) {
    const float near = step < 0 ? static_cast<float>(p.right) : static_cast<float>(p.left);
    const float far = step < 0 ? static_cast<float>(p.left) : static_cast<float>(p.right);
    if (step * (near - (step < 0 ? h.left : h.right)) < -1) continue;  // not beyond the box
    if (step * (near - end) > gap || !p.mark) break;
    end = step < 0 ? std::min(end, far) : std::max(end, far);
  }
  return end;
}

// The columns that box `i`, standing on the line `h`, may take marks from: up to the
// nearest other box on each side, or kMaxReach heights. A box of a whole line stops
// only at other such boxes; one that hugs low ink at any.
std::pair<int, int> Room(const std::vector<Hull>& hulls, const std::vector<bool>& low, size_t i,
                         const Hull& h, int width) {
  float leftLimit = 0, rightLimit = static_cast<float>(width);
  for (size_t j = 0; j < hulls.size(); ++j) {
    const Hull& o = hulls[j];
    if (j == i || (low[j] && !low[i]) || std::min(o.bottom, h.bottom) - std::max(o.top, h.top) <= 0)
      continue;
    if (o.right <= h.left + 1) leftLimit = std::max(leftLimit, o.right);
    if (o.left >= h.right - 1) rightLimit = std::min(rightLimit, o.left);
  }
  const float reach = kMaxReach * (h.bottom - h.top);
  return {static_cast<int>(std::max(leftLimit, h.left - reach)),
          static_cast<int>(std::min(rightLimit, h.right + reach))};
}

// Box i lengthened to [left, right] and raised to its line `h`.
void Lengthen(Quad* box, Hull* hull, const Hull& h, float left, float right) {
  Quad& b = *box;
  b[0].x -= hull->left - left;
  b[3].x -= hull->left - left;
  b[1].x += right - hull->right;
  b[2].x += right - hull->right;
  // As high as its line: its marks may be lower than its own ink.
  b[0].y = b[1].y = std::min(hull->top, h.top);
  b[2].y = b[3].y = std::max(hull->bottom, h.bottom);
  *hull = QuadHullOf(b);
}

// Whether low box `a` lies in box `b`: kSwallowed of its length, and most of the lower
// one's height.
bool Swallowed(const Hull& a, const Hull& b) {
  return std::min(a.right, b.right) - std::max(a.left, b.left) >= kSwallowed * (a.right - a.left) &&
         std::min(a.bottom, b.bottom) - std::max(a.top, b.top) >=
             0.5f * std::min(a.bottom - a.top, b.bottom - b.top);
}

}  // namespace

std::vector<Quad> TakeInLowMarks(const cv::Mat& picture, std::vector<Quad> boxes,
                                 const std::vector<RowExtent>& extents,
                                 const std::vector<bool>& low) {
  std::vector<Hull> hulls;
  for (const Quad& box : boxes) hulls.push_back(QuadHullOf(box));
  // The boxes of whole lines first, longer ones first: where the detector found a piece
  // of a line twice ("1" and "1 root root"), the longer one takes the marks, and the
  // marks of a box that hugs them go to the line beside it, to be read with it.
  std::vector<size_t> order(boxes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (low[a] != low[b]) return !low[a];
    return hulls[a].right - hulls[a].left > hulls[b].right - hulls[b].left;
  });
  const std::vector<bool> none(boxes.size(), false);
  std::vector<bool> lengthened(boxes.size(), false);
  for (size_t i : order) {
    const Hull h{hulls[i].left, extents[i].top, hulls[i].right, extents[i].bottom};
    const float height = h.bottom - h.top;
    if (height < kMinHeight || !IsLevel(boxes[i])) continue;
    const auto [from, to] = Room(hulls, low, i, h, picture.cols);
    // A low box's marks may lie in no other box; a line's may lie in low ones.
    const std::vector<Piece> pieces = Pieces(picture, h, from, to, hulls, low[i] ? none : low);
    float left = Continue(pieces, h, -1), right = Continue(pieces, h, 1);
    if (h.left - left < kMinReach * height) left = h.left;
    if (right - h.right < kMinReach * height) right = h.right;
    if (left == h.left && right == h.right) continue;
    Lengthen(&boxes[i], &hulls[i], h, left, right);
    lengthened[i] = true;
  }
  // A box that hugs marks that a line beside it took in is read with that line, which
  // takes in all of it.
  std::vector<bool> swallowed(boxes.size(), false);
  for (size_t i = 0; i < boxes.size(); ++i) {
    for (size_t j = 0; j < boxes.size() && low[i] && !swallowed[i]; ++j) {
      if (j == i || !lengthened[j] || low[j] || !Swallowed(hulls[i], hulls[j])) continue;
      swallowed[i] = true;
      const Hull line{hulls[j].left, extents[j].top, hulls[j].right, extents[j].bottom};
      Lengthen(&boxes[j], &hulls[j], line, std::min(hulls[j].left, hulls[i].left),
               std::max(hulls[j].right, hulls[i].right));
    }
  }
  std::vector<Quad> kept;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (!swallowed[i]) kept.push_back(boxes[i]);
  }
  return kept;
}

}  // namespace sorvanel::engine
