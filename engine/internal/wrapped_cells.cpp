#include "engine/internal/wrapped_cells.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sorvanel::engine {
namespace {

// Two boxes are lines of one cell when their left ends are at most kAlign line heights
// apart and the lower one's top is at most kLineGap heights below the upper one's
// bottom (a cell's lines follow each other closely; its grown boxes may overlap), its
// middle at least half a height below the upper one's.
constexpr float kAlign = 1.f;
constexpr float kLineGap = 0.6f;
// The row's other cells stand between the cell's first and last lines (their middles at
// least kBetween line heights below the first line's middle and above the last's), and
// at least kCellGap line heights beside them: what stands a word gap beside a line is
// more of that line (code's "def" beside "__repr__(self):"). A row of a table whose
// cells do not wrap also has boxes on the rows above and below in line with some of
// its own (a manual page's table set line after line, some of its cells empty); but
// then most of its boxes are in such columns, while a wrapped cell's row has at least
// as many other cells as wrapped ones.
constexpr float kBetween = 0.25f;
constexpr float kCellGap = 1.f;
// A table's rows stand farther apart than a cell's lines (ApartFromRows).
constexpr float kRowPitch = 1.3f;

float Height(const LineBox& b) { return b.bottom - b.top; }
float Middle(const LineBox& b) { return (b.top + b.bottom) / 2; }

bool Stacked(const LineBox& upper, const LineBox& lower) {
  const float h = std::min(Height(upper), Height(lower));
  return std::abs(upper.left - lower.left) <= kAlign * h &&
         lower.top - upper.bottom <= kLineGap * h && Middle(lower) >= Middle(upper) + h / 2;
}

// Whether two boxes stand a cell gap apart along the row: kCellGap heights of the lower.
bool CellsApart(const LineBox& a, const LineBox& b) {
  return std::max(a.left, b.left) - std::min(a.right, b.right) >
         kCellGap * std::min(Height(a), Height(b));
}

// The stacks (cells' lines, top to bottom) that pass through row `middle` from the row
// above to the row below, if every box of those two rows is a line of one of them and
// the middle row's other boxes stand beside them, between their first and last lines.
std::optional<std::vector<std::vector<size_t>>> StacksThrough(const std::vector<LineBox>& boxes,
                                                              const std::vector<size_t>& above,
                                                              const std::vector<size_t>& middle,
                                                              const std::vector<size_t>& below) {
  std::vector<std::vector<size_t>> stacks;
  std::vector<bool> inStack(middle.size(), false), belowUsed(below.size(), false);
  for (size_t u : above) {
    std::optional<std::vector<size_t>> found;
    for (size_t k = 0; k < below.size() && !found; ++k) {
      if (belowUsed[k]) continue;
      const size_t d = below[k];
      if (Stacked(boxes[u], boxes[d])) {
        found = std::vector<size_t>{u, d};
      } else {
        for (size_t m = 0; m < middle.size() && !found; ++m) {
          if (!inStack[m] && Stacked(boxes[u], boxes[middle[m]]) &&
              Stacked(boxes[middle[m]], boxes[d])) {
            found = std::vector<size_t>{u, middle[m], d};
            inStack[m] = true;
          }
        }
      }
      if (found) belowUsed[k] = true;
    }
    if (!found) return std::nullopt;
    stacks.push_back(*found);
  }
  if (std::find(belowUsed.begin(), belowUsed.end(), false) != belowUsed.end()) return std::nullopt;
  size_t others = 0;
  for (size_t m = 0; m < middle.size(); ++m) {
    if (inStack[m]) continue;
    const LineBox& b = boxes[middle[m]];
    for (const std::vector<size_t>& stack : stacks) {
      const LineBox &first = boxes[stack.front()], &last = boxes[stack.back()];
      const float h = std::min(Height(first), Height(last));
      for (size_t line : stack) {
        if (!CellsApart(b, boxes[line])) return std::nullopt;
      }
      if (Middle(b) < Middle(first) + kBetween * h || Middle(b) > Middle(last) - kBetween * h)
        return std::nullopt;
    }
    ++others;
  }
  if (others < stacks.size()) return std::nullopt;
  return stacks;
}

// Whether every box of `row` is the line above (`up`) or below the first or last line
// of one of `stacks`; if so, each is added to its stack.
bool ExtendStacks(const std::vector<LineBox>& boxes, const std::vector<size_t>& row, bool up,
                  std::vector<std::vector<size_t>>* stacks) {
  std::vector<std::vector<size_t>> grown = *stacks;
  std::vector<bool> taken(grown.size(), false);
  for (size_t index : row) {
    bool placed = false;
    for (size_t s = 0; s < grown.size() && !placed; ++s) {
      if (taken[s]) continue;
      const size_t end = up ? grown[s].front() : grown[s].back();
      if (up ? Stacked(boxes[index], boxes[end]) : Stacked(boxes[end], boxes[index])) {
        grown[s].insert(up ? grown[s].begin() : grown[s].end(), index);
        taken[s] = placed = true;
      }
    }
    if (!placed) return false;
  }
  *stacks = std::move(grown);
  return true;
}

// Whether the rows before and after the cells' lines (null where there is none) stand
// farther from them than their lines from each other: at least kRowPitch times their
// pitch, middle to middle. Where rows are set as closely as a cell's lines (a manual
// page's table), a line between two rows' lines may as well end the cell above as
// begin the one below.
bool ApartFromRows(const std::vector<LineBox>& boxes,
                   const std::vector<std::vector<size_t>>& stacks,
                   const std::vector<size_t>* before, const std::vector<size_t>* after) {
  for (const std::vector<size_t>& stack : stacks) {
    const float top = Middle(boxes[stack.front()]), bottom = Middle(boxes[stack.back()]);
    const float pitch = (bottom - top) / static_cast<float>(stack.size() - 1);
    for (size_t index : before != nullptr ? *before : std::vector<size_t>()) {
      if (top - Middle(boxes[index]) < kRowPitch * pitch) return false;
    }
    for (size_t index : after != nullptr ? *after : std::vector<size_t>()) {
      if (Middle(boxes[index]) - bottom < kRowPitch * pitch) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<CellRow> JoinWrappedCells(const std::vector<LineBox>& boxes,
                                      const std::vector<std::vector<size_t>>& rows) {
  const size_t n = rows.size();
  std::vector<bool> joined(n, false);  // a row taken into another
  std::vector<std::vector<std::vector<size_t>>> stacksOf(n);
  for (size_t r = 1; r + 1 < n; ++r) {
    if (joined[r] || joined[r - 1] || !stacksOf[r - 1].empty()) continue;
    std::optional<std::vector<std::vector<size_t>>> stacks =
        StacksThrough(boxes, rows[r - 1], rows[r], rows[r + 1]);
    if (!stacks) continue;
    // A cell of three lines and more: the rows above and below that only continue it.
    size_t first = r - 1, last = r + 1;
    while (first > 0 && !joined[first - 1] && stacksOf[first - 1].empty() &&
           ExtendStacks(boxes, rows[first - 1], true, &*stacks)) {
      --first;
    }
    while (last + 1 < n && ExtendStacks(boxes, rows[last + 1], false, &*stacks)) ++last;
    if (!ApartFromRows(boxes, *stacks, first > 0 ? &rows[first - 1] : nullptr,
                       last + 1 < n ? &rows[last + 1] : nullptr)) {
      continue;
    }
    for (size_t k = first; k <= last; ++k) joined[k] = k != r;
    stacksOf[r] = std::move(*stacks);
  }
  std::vector<CellRow> out;
  for (size_t r = 0; r < n; ++r) {
    if (joined[r]) continue;
    CellRow cells;
    for (size_t index : rows[r]) {
      const bool stacked = std::any_of(stacksOf[r].begin(), stacksOf[r].end(), [&](const auto& s) {
        return std::find(s.begin(), s.end(), index) != s.end();
      });
      if (!stacked) cells.push_back({index});
    }
    cells.insert(cells.end(), stacksOf[r].begin(), stacksOf[r].end());
    std::sort(cells.begin(), cells.end(), [&](const auto& a, const auto& b) {
      return boxes[a.front()].left < boxes[b.front()].left;
    });
    out.push_back(std::move(cells));
  }
  return out;
}

}  // namespace sorvanel::engine
