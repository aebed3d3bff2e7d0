#include "engine/internal/reading_order.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace sorvanel::engine {
namespace {

// Two boxes are on one visual line when they share at least this fraction of the lower
// one's height: lines of one paragraph share far less (their detected boxes are grown
// by the detector and may touch), while pieces of a line share almost all.
constexpr float kSameLineOverlap = 0.5f;
// ... and when the gap between them, in line heights, is at most this. The detector
// itself splits a line at gaps of about a character or more (a tab stop, a change of
// font size, punctuation it trims); wider gaps separate cells or columns.
constexpr float kMaxJoinGap = 2.f;
// Pieces overlapping along the line by more than this fraction of the narrower one are
// not neighbours but two lines drawn across each other; grown boxes of close words
// overlap a little.
constexpr float kMaxJoinOverlap = 0.5f;
// A gutter between columns is at least this wide, in median line heights, and each
// side holds at least this many lines: a single row of cells is not a pair of columns.
constexpr float kMinGutter = 1.f;
constexpr size_t kMinColumnLines = 2;

struct VisualLine {
  std::vector<size_t> boxes;
  LineBox hull;
};

float Height(const LineBox& b) { return b.bottom - b.top; }

float VerticalOverlap(const LineBox& a, const LineBox& b) {
  return std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
}

LineBox Union(const LineBox& a, const LineBox& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Boxes into visual lines: each box, left to right, joins the line whose last box
// it continues best, or starts one.
std::vector<VisualLine> GroupLines(const std::vector<LineBox>& boxes) {
  std::vector<size_t> byLeft(boxes.size());
  std::iota(byLeft.begin(), byLeft.end(), 0);
  std::stable_sort(byLeft.begin(), byLeft.end(),
                   [&](size_t a, size_t b) { return boxes[a].left < boxes[b].left; });
  std::vector<VisualLine> lines;
  for (size_t index : byLeft) {
    const LineBox& box = boxes[index];
    std::optional<size_t> best;
    float bestOverlap = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
      const LineBox& last = boxes[lines[l].boxes.back()];
      const float height = std::min(Height(last), Height(box));
      const float overlap = VerticalOverlap(last, box) / height;
      const float gap = (box.left - last.right) / height;
      // Overlap along the line, as a fraction of the narrower box.
      const float along = std::max(0.f, -(box.left - last.right)) /
                          std::min(last.right - last.left, box.right - box.left);
      if (overlap >= kSameLineOverlap && gap <= kMaxJoinGap && along <= kMaxJoinOverlap &&
          overlap > bestOverlap) {
        best = l;
        bestOverlap = overlap;
      }
    }
    if (best) {
      lines[*best].boxes.push_back(index);
      lines[*best].hull = Union(lines[*best].hull, box);
    } else {
      lines.push_back({{index}, box});
    }
  }
  return lines;
}

// The free intervals between the projections of the lines on one axis: (start, end)
// pairs, in order.
std::vector<std::pair<float, float>> Gaps(const std::vector<const VisualLine*>& lines,
                                          bool alongX) {
  std::vector<std::pair<float, float>> spans;
  for (const VisualLine* line : lines) {
    spans.emplace_back(alongX ? line->hull.left : line->hull.top,
                       alongX ? line->hull.right : line->hull.bottom);
  }
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<float, float>> gaps;
  float reach = spans.front().second;
  for (const auto& [start, end] : spans) {
    if (start > reach) gaps.emplace_back(reach, start);
    reach = std::max(reach, end);
  }
  return gaps;
}

float MedianHeight(const std::vector<const VisualLine*>& lines) {
  std::vector<float> heights;
  for (const VisualLine* line : lines) heights.push_back(Height(line->hull));
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

// The x of the widest gutter that splits the lines into columns, if there is one.
std::optional<float> ColumnCut(const std::vector<const VisualLine*>& lines) {
  if (lines.size() < 2 * kMinColumnLines) return std::nullopt;
  const float minGutter = kMinGutter * MedianHeight(lines);
  std::optional<float> cut;
  float widest = 0;
  for (const auto& [start, end] : Gaps(lines, true)) {
    if (end - start < minGutter || end - start <= widest) continue;
    const float gapStart = start;  // a structured binding cannot be captured in C++20
    const size_t left = static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [gapStart](const VisualLine* l) { return l->hull.right <= gapStart; }));
    if (left >= kMinColumnLines && lines.size() - left >= kMinColumnLines) {
      cut = (start + end) / 2;
      widest = end - start;
    }
  }
  return cut;
}

void Order(std::vector<const VisualLine*> lines, std::vector<const VisualLine*>* out) {
  if (lines.size() <= 1) {
    out->insert(out->end(), lines.begin(), lines.end());
    return;
  }
  if (std::optional<float> cut = ColumnCut(lines)) {
    std::vector<const VisualLine*> left, right;
    for (const VisualLine* line : lines) (line->hull.right <= *cut ? left : right).push_back(line);
    Order(std::move(left), out);
    Order(std::move(right), out);
    return;
  }
  // Bands between the empty rows, top to bottom.
  std::vector<std::vector<const VisualLine*>> bands;
  {
    const std::vector<std::pair<float, float>> gaps = Gaps(lines, false);
    bands.resize(gaps.size() + 1);
    for (const VisualLine* line : lines) {
      const size_t band = static_cast<size_t>(std::count_if(
          gaps.begin(), gaps.end(), [&](const auto& gap) { return gap.second <= line->hull.top; }));
      bands[band].push_back(line);
    }
  }
  if (bands.size() == 1) {
    // Lines side by side in one row: left to right, unless they overlap along x too
    // (lines crossing each other), then top to bottom.
    std::sort(lines.begin(), lines.end(),
              [](const VisualLine* a, const VisualLine* b) { return a->hull.left < b->hull.left; });
    bool sideBySide = true;
    for (size_t i = 1; i < lines.size(); ++i) {
      const LineBox& a = lines[i - 1]->hull;
      const LineBox& b = lines[i]->hull;
      sideBySide = sideBySide && a.right - b.left <=
                                     kMaxJoinOverlap * std::min(a.right - a.left, b.right - b.left);
    }
    if (!sideBySide) {
      std::stable_sort(lines.begin(), lines.end(), [](const VisualLine* a, const VisualLine* b) {
        return a->hull.top < b->hull.top;
      });
    }
    out->insert(out->end(), lines.begin(), lines.end());
    return;
  }
  // Consecutive bands that together form columns are read as one block.
  for (size_t first = 0; first < bands.size();) {
    std::vector<const VisualLine*> block = bands[first];
    size_t end = first + 1;
    while (end < bands.size()) {
      std::vector<const VisualLine*> wider = block;
      wider.insert(wider.end(), bands[end].begin(), bands[end].end());
      if (!ColumnCut(wider)) break;
      block = std::move(wider);
      ++end;
    }
    Order(std::move(block), out);
    first = end;
  }
}

}  // namespace

std::vector<std::vector<size_t>> OrderLines(const std::vector<LineBox>& boxes) {
  std::vector<std::vector<size_t>> ordered;
  if (boxes.empty()) return ordered;
  const std::vector<VisualLine> lines = GroupLines(boxes);
  std::vector<const VisualLine*> all;
  for (const VisualLine& line : lines) all.push_back(&line);
  std::vector<const VisualLine*> sorted;
  Order(std::move(all), &sorted);
  for (const VisualLine* line : sorted) ordered.push_back(line->boxes);
  return ordered;
}

}  // namespace sorvanel::engine
