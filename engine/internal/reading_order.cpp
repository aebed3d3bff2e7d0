#include "engine/internal/reading_order.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "engine/internal/wrapped_cells.h"

namespace sorvanel::engine {
namespace {

// Two boxes are on one row when they share at least this fraction of the lower one's
// height: lines of one paragraph share far less (their detected boxes are grown by the
// detector and may touch), while the cells of a row share almost all.
constexpr float kSameRowOverlap = 0.5f;
// Boxes overlapping along the row by more than this fraction of the narrower one are
// not neighbours but two lines drawn across each other; grown boxes of close words
// overlap a little.
constexpr float kMaxAlongOverlap = 0.5f;
// Neighbours on a row at most this many line heights apart are words of one line (the
// detector cuts a line at gaps of about a character or more: a tab stop, a change of
// font size, punctuation it trims); farther apart they are cells.
constexpr float kMaxWordGap = 2.f;
// A gutter between columns is at least this wide, in median line heights, and each
// side holds at least kMinColumnRows rows: a single row of cells is not a pair of
// columns.
constexpr float kMinGutter = 1.f;
constexpr size_t kMinColumnRows = 2;
// Rows on the two sides of a gutter line up when their centres are at most this
// fraction of the lower row's height apart: the cells of a table's row share a
// baseline or a middle, while lines of two columns drift apart at each paragraph.
constexpr float kAlignTolerance = 0.3f;
// A side holds running text when it is at least kMinProseWidth line heights wide (a
// column of prose holds some thirty characters a line and more) and at least
// kMinProseRows of its rows, and kMinFullShare of them, are runs of words that fill
// kFullRow of its width (a paragraph's last line need not; a table or a figure may
// stand among them). Two such sides are read column by column even when their lines
// line up, as a typeset page's do.
constexpr size_t kMinProseRows = 3;
constexpr float kMinProseWidth = 15.f;
constexpr float kFullRow = 0.7f;
constexpr float kMinFullShare = 0.3f;
// A divider is drawn down a gutter when it stands in the gutter and runs beside at
// least this fraction of the block's height (a sidebar's border may begin below the
// header row). It parts blocks only when it is the one gutter of the block so drawn: a
// table ruled between its columns has one in each gutter.
constexpr float kDividerCover = 0.75f;

using Set = std::vector<size_t>;

struct Row {
  Set members;  // left to right once complete
  LineBox hull;
};

struct Split {
  Set left, right;
  float cut = 0;
};

float Height(const LineBox& b) { return b.bottom - b.top; }
float Middle(const LineBox& b) { return (b.top + b.bottom) / 2; }

LineBox Union(const LineBox& a, const LineBox& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// The boxes of `set` in rows, top to bottom, each row left to right. A box joins the
// row it shares the most height with, so that a tall cell beside two short lines
// takes the nearer one.
std::vector<Row> Rows(const std::vector<LineBox>& boxes, Set set) {
  std::sort(set.begin(), set.end(),
            [&](size_t a, size_t b) { return Middle(boxes[a]) < Middle(boxes[b]); });
  std::vector<Row> rows;
  for (size_t index : set) {
    const LineBox& box = boxes[index];
    std::optional<size_t> best;
    float bestShare = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      bool fits = true;
      float share = 0;
      for (size_t member : rows[r].members) {
        const LineBox& m = boxes[member];
        const float along = std::min(m.right, box.right) - std::max(m.left, box.left);
        fits = fits && along <= kMaxAlongOverlap * std::min(m.right - m.left, box.right - box.left);
        share = std::max(share, (std::min(m.bottom, box.bottom) - std::max(m.top, box.top)) /
                                    std::min(Height(m), Height(box)));
      }
      if (fits && share >= kSameRowOverlap && share > bestShare) {
        best = r;
        bestShare = share;
      }
    }
    if (best) {
      rows[*best].members.push_back(index);
      rows[*best].hull = Union(rows[*best].hull, box);
    } else {
      rows.push_back({{index}, box});
    }
  }
  for (Row& row : rows) {
    std::sort(row.members.begin(), row.members.end(),
              [&](size_t a, size_t b) { return boxes[a].left < boxes[b].left; });
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return Middle(a.hull) < Middle(b.hull); });
  return rows;
}

float MedianHeight(const std::vector<LineBox>& boxes, const Set& set) {
  std::vector<float> heights;
  for (size_t index : set) heights.push_back(Height(boxes[index]));
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

// The free intervals between the boxes' projections on one axis: (start, end) pairs,
// in order.
std::vector<std::pair<float, float>> Gaps(const std::vector<LineBox>& boxes, const Set& set,
                                          bool alongX) {
  std::vector<std::pair<float, float>> spans;
  for (size_t index : set) {
    const LineBox& b = boxes[index];
    spans.emplace_back(alongX ? b.left : b.top, alongX ? b.right : b.bottom);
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

bool Beside(const Row& a, const Row& b) {
  return std::min(a.hull.bottom, b.hull.bottom) > std::max(a.hull.top, b.hull.top);
}

// Counts, over the rows of both sides, those that a row of the other side lines up
// with, and those beside rows of the other side that none lines up with; rows with
// nothing beside them (a table's totals under free space) count neither way. A row
// also lines up with the rows of a cell that wraps beside it: the cells of a table's
// row stand in the middle of its height (a web page's do), so a one-line cell stands
// between the lines of a two-line one. So the rows beside `row` and the rows of its own
// side beside those are taken together, and their middles compared.
void CountAligned(const std::vector<Row>& a, const std::vector<Row>& b, size_t* aligned,
                  size_t* misaligned) {
  for (const Row& row : a) {
    bool beside = false, lined = false;
    LineBox others{}, own = row.hull;
    float lowest = Height(row.hull);
    for (const Row& other : b) {
      if (!Beside(row, other)) continue;
      others = beside ? Union(others, other.hull) : other.hull;
      beside = true;
      lowest = std::min(lowest, Height(other.hull));
      lined = lined || std::abs(Middle(row.hull) - Middle(other.hull)) <=
                           kAlignTolerance * std::min(Height(row.hull), Height(other.hull));
    }
    if (beside && !lined) {
      for (const Row& mine : a) {
        if (Beside(mine, Row{{}, others})) own = Union(own, mine.hull);
      }
      lined = std::abs(Middle(own) - Middle(others)) <= kAlignTolerance * lowest;
    }
    *aligned += lined;
    *misaligned += beside && !lined;
  }
}

// Whether the rows of the two sides, where they stand beside each other, mostly do not
// line up: a sidebar beside a list, two columns of prose whose paragraphs drift.
bool RowsDoNotLineUp(const std::vector<Row>& left, const std::vector<Row>& right) {
  size_t aligned = 0, misaligned = 0;
  CountAligned(left, right, &aligned, &misaligned);
  CountAligned(right, left, &aligned, &misaligned);
  return misaligned >= kMinColumnRows && misaligned > aligned;
}

// The width of the widest run of words in `row`: boxes at most a word gap apart.
float WidestRun(const std::vector<LineBox>& boxes, const Row& row) {
  float widest = 0, runLeft = boxes[row.members.front()].left, reach = runLeft;
  for (size_t index : row.members) {
    const LineBox& b = boxes[index];
    if (b.left - reach > kMaxWordGap * Height(b)) runLeft = b.left;
    reach = std::max(reach, b.right);
    widest = std::max(widest, reach - runLeft);
  }
  return widest;
}

// Whether the rows are running text: a table's row of cells is no full line however
// far its cells reach.
bool RunningText(const std::vector<LineBox>& boxes, const std::vector<Row>& rows) {
  LineBox hull = rows.front().hull;
  std::vector<float> heights;
  for (const Row& row : rows) {
    hull = Union(hull, row.hull);
    heights.push_back(Height(row.hull));
  }
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  const float width = hull.right - hull.left;
  if (width < kMinProseWidth * heights[heights.size() / 2]) return false;
  const size_t full =
      static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [&](const Row& r) {
        return WidestRun(boxes, r) >= kFullRow * width;
      }));
  return full >= kMinProseRows &&
         static_cast<float>(full) >= kMinFullShare * static_cast<float>(rows.size());
}

// Counts the rows of `a` that have no row of `b` beside them.
size_t Unpaired(const std::vector<Row>& a, const std::vector<Row>& b) {
  return static_cast<size_t>(std::count_if(a.begin(), a.end(), [&](const Row& row) {
    return std::none_of(b.begin(), b.end(), [&](const Row& other) { return Beside(row, other); });
  }));
}

LineBox HullOf(const std::vector<LineBox>& boxes, const Set& set) {
  LineBox hull = boxes[set.front()];
  for (size_t index : set) hull = Union(hull, boxes[index]);
  return hull;
}

// Whether one of `dividers` is drawn down the gutter from `start` to `end` of a block
// whose boxes' hull is `hull`.
bool DrawnDown(const std::vector<Divider>& dividers, float start, float end, const LineBox& hull) {
  return std::any_of(dividers.begin(), dividers.end(), [&](const Divider& d) {
    const float beside = std::min(d.bottom, hull.bottom) - std::max(d.top, hull.top);
    return d.x > start && d.x < end && beside >= kDividerCover * Height(hull);
  });
}

// Whether some gutter of `set` is wide enough to part columns.
bool HasGutter(const std::vector<LineBox>& boxes, const Set& set) {
  const float minGutter = kMinGutter * MedianHeight(boxes, set);
  for (const auto& [start, end] : Gaps(boxes, set, true)) {
    if (end - start >= minGutter) return true;
  }
  return false;
}

// The two sides of the widest gutter that parts real columns (see the header), if any.
std::optional<Split> ColumnSplit(const std::vector<LineBox>& boxes,
                                 const std::vector<Divider>& dividers, const Set& set) {
  std::vector<std::pair<float, float>> gutters = Gaps(boxes, set, true);
  std::sort(gutters.begin(), gutters.end(),
            [](const auto& a, const auto& b) { return a.second - a.first > b.second - b.first; });
  const float minGutter = kMinGutter * MedianHeight(boxes, set);
  const LineBox hull = HullOf(boxes, set);
  const auto drawn = [&](const std::pair<float, float>& gutter) {
    return gutter.second - gutter.first >= minGutter &&
           DrawnDown(dividers, gutter.first, gutter.second, hull);
  };
  const bool oneDrawn = std::count_if(gutters.begin(), gutters.end(), drawn) == 1;
  for (const auto& gutter : gutters) {
    const auto& [start, end] = gutter;
    if (end - start < minGutter) break;
    Split split;
    split.cut = (start + end) / 2;
    for (size_t index : set)
      (boxes[index].right <= start ? split.left : split.right).push_back(index);
    const std::vector<Row> left = Rows(boxes, split.left), right = Rows(boxes, split.right);
    if (left.size() < kMinColumnRows || right.size() < kMinColumnRows) continue;
    if (RowsDoNotLineUp(left, right) || (RunningText(boxes, left) && RunningText(boxes, right))) {
      return split;
    }
    if (oneDrawn && drawn(gutter) &&
        Unpaired(left, right) + Unpaired(right, left) >= kMinColumnRows)
      return split;
  }
  return std::nullopt;
}

// The rows of `set`, each left to right, appended to *out.
void EmitRows(const std::vector<LineBox>& boxes, const Set& set, std::vector<Set>* out) {
  for (Row& row : Rows(boxes, set)) out->push_back(std::move(row.members));
}

// What stands between two neighbouring boxes (or cells' hulls) of a row.
Separation Between(const LineBox& a, const LineBox& b) {
  const float gap = b.left - a.right;
  return gap <= 0                                              ? Separation::kTouching
         : gap <= kMaxWordGap * std::min(Height(a), Height(b)) ? Separation::kWordGap
                                                               : Separation::kCellGap;
}

// A row's cells as a line of the reply: a wrapped cell's lines one after the other, as
// touching pieces (a space between Latin words, nothing next to Chinese).
OrderedLine LineOfCells(const std::vector<LineBox>& boxes, const CellRow& cells) {
  OrderedLine line;
  std::optional<LineBox> last;  // the previous cell's hull
  for (const std::vector<size_t>& cell : cells) {
    if (last) line.separations.push_back(Between(*last, boxes[cell.front()]));
    LineBox hull = boxes[cell.front()];
    for (size_t k = 0; k < cell.size(); ++k) {
      if (k > 0) line.separations.push_back(Separation::kTouching);
      line.boxes.push_back(cell[k]);
      hull = Union(hull, boxes[cell[k]]);
    }
    last = hull;
  }
  return line;
}

// The bands of `set` between empty rows across all of it, top to bottom.
std::vector<Set> Bands(const std::vector<LineBox>& boxes, const Set& set) {
  const std::vector<std::pair<float, float>> gaps = Gaps(boxes, set, false);
  std::vector<Set> bands(gaps.size() + 1);
  for (size_t index : set) {
    const float top = boxes[index].top;
    const size_t band = static_cast<size_t>(std::count_if(
        gaps.begin(), gaps.end(), [top](const auto& gap) { return gap.second <= top; }));
    bands[band].push_back(index);
  }
  return bands;
}

bool BothSides(const std::vector<LineBox>& boxes, const Set& band, float cut) {
  const bool left =
      std::any_of(band.begin(), band.end(), [&](size_t i) { return boxes[i].right <= cut; });
  const bool right =
      std::any_of(band.begin(), band.end(), [&](size_t i) { return boxes[i].left >= cut; });
  return left && right;
}

void Order(const std::vector<LineBox>& boxes, const std::vector<Divider>& dividers, const Set& set,
           std::vector<Set>* out) {
  if (set.empty()) return;
  const std::vector<Set> bands = Bands(boxes, set);
  if (bands.size() == 1) {
    if (std::optional<Split> split = ColumnSplit(boxes, dividers, set)) {
      Order(boxes, dividers, split->left, out);
      Order(boxes, dividers, split->right, out);
    } else {
      EmitRows(boxes, set, out);
    }
    return;
  }
  // Consecutive bands that together form columns are read as one block of columns,
  // the longest run of them that does (a gutter may show as columns only once a few
  // rows are in); a block starts with a band on both sides of its gutter, so that a
  // heading above the columns comes first. A band across the gutter ends the search.
  for (size_t first = 0; first < bands.size();) {
    Set block = bands[first];
    std::optional<Split> columns;
    size_t end = first + 1;
    for (size_t next = first + 1; next < bands.size(); ++next) {
      block.insert(block.end(), bands[next].begin(), bands[next].end());
      if (!HasGutter(boxes, block)) break;
      std::optional<Split> split = ColumnSplit(boxes, dividers, block);
      if (split && BothSides(boxes, bands[first], split->cut)) {
        columns = std::move(split);
        end = next + 1;
      }
    }
    if (columns) {
      Order(boxes, dividers, columns->left, out);
      Order(boxes, dividers, columns->right, out);
    } else {
      Order(boxes, dividers, bands[first], out);
    }
    first = end;
  }
}

}  // namespace

std::vector<OrderedLine> OrderLines(const std::vector<LineBox>& boxes,
                                    const std::vector<Divider>& dividers) {
  Set all(boxes.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::vector<Set> rows;
  Order(boxes, dividers, all, &rows);
  // A wrapped cell's lines may stand in bands of their own (the rows' boxes need not
  // touch), so its rows are joined in the order read.
  std::vector<OrderedLine> ordered;
  for (const CellRow& cells : JoinWrappedCells(boxes, rows))
    ordered.push_back(LineOfCells(boxes, cells));
  return ordered;
}

}  // namespace sorvanel::engine
