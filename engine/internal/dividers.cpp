#include "engine/internal/dividers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace sorvanel::engine {
namespace {

// An edge is a step in grey of at least this much between neighbouring columns: a
// pane's border of #dadada on white differs by 37, a light theme's sidebar background
// from its list's by 10 to 20; anti-aliased text makes edges too, but short ones.
constexpr int kEdgeContrast = 16;
// A divider may be broken by this many pixels at the most: a line crossing it (a
// header's bottom border) has the divider's grey where they meet.
constexpr int kMaxBreak = 3;
// Edges this many columns apart, along the same stretch, are one divider: the two
// sides of a line one or two pixels wide.
constexpr float kSameDivider = 3.f;
// A picture with more long edges than this is no window or page but a photograph or
// noise, whose edges part no blocks of text; it has none, and the search ends there.
// A window has a few dozen (panes, a table's rules: two edges each); a spreadsheet's
// grid of 100 columns has 200. The count also bounds the time and memory a hostile
// picture can cost, here and in reading order, which looks at every divider for each
// gutter of each block it tries.
constexpr size_t kMaxEdges = 1024;

}  // namespace

std::vector<Divider> FindDividers(const cv::Mat& picture, int minLength) {
  std::vector<Divider> found;
  const int width = picture.cols;
  if (width < 2 || minLength < 1) return found;
  // The edge between column x and x + 1: where its current run starts and where it was
  // last seen (-1: no run).
  std::vector<int> start(width - 1, -1), last(width - 1, -1);
  std::vector<int> grey(width);
  auto close = [&](int x) {
    if (start[x] >= 0 && last[x] - start[x] + 1 >= minLength) {
      found.push_back({static_cast<float>(x) + 1, static_cast<float>(start[x]),
                       static_cast<float>(last[x] + 1)});
    }
    start[x] = -1;
  };
  for (int y = 0; y < picture.rows && found.size() <= kMaxEdges; ++y) {
    const std::uint8_t* p = picture.ptr<std::uint8_t>(y);
    for (int x = 0; x < width; ++x) {
      grey[x] = (77 * p[3 * x] + 150 * p[3 * x + 1] + 29 * p[3 * x + 2]) >> 8;
    }
    for (int x = 0; x + 1 < width; ++x) {
      if (std::abs(grey[x + 1] - grey[x]) < kEdgeContrast) continue;
      if (start[x] >= 0 && y - last[x] > kMaxBreak + 1) close(x);
      if (start[x] < 0) start[x] = y;
      last[x] = y;
    }
  }
  for (int x = 0; x + 1 < width; ++x) close(x);
  if (found.size() > kMaxEdges) return {};
  // Left to right, a divider joins one found at most kSameDivider columns before it along
  // an overlapping stretch, and stands where that one does.
  std::sort(found.begin(), found.end(),
            [](const Divider& a, const Divider& b) { return a.x < b.x; });
  std::vector<Divider> merged;  // in the order of x, as found is
  for (const Divider& d : found) {
    Divider* same = nullptr;
    for (auto m = merged.rbegin(); m != merged.rend() && d.x - m->x <= kSameDivider; ++m) {
      if (d.top < m->bottom && m->top < d.bottom) {
        same = &*m;
        break;
      }
    }
    if (same == nullptr) {
      merged.push_back(d);
    } else {
      same->top = std::min(same->top, d.top);
      same->bottom = std::max(same->bottom, d.bottom);
    }
  }
  return merged;
}

}  // namespace sorvanel::engine
