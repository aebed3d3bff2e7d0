// INTERNAL to engine/: puts the boxes of recognised text in reading order, row by row,
// and says how the boxes of one row stand apart.
//
// The page's structure is read from the boxes' geometry alone. Empty bands across the
// whole set cut it into bands, read top to bottom; a gutter (an empty strip down the
// set) splits it into columns, read left to right, only when the two sides are real
// columns: their rows do not line up across the gutter (a sidebar beside a list), or
// both sides are running text (several lines tall and wide, most lines filling the
// column), or a divider is drawn down it (dividers.h) and rows of one side have nothing
// beside them on the other (a sidebar beside a longer list, their rows alike in pitch).
// Otherwise the gutter is a table's, a form's or a menu's, and boxes whose
// vertical extents overlap make one row, however far apart. Nested layouts (a table
// in one column of a page) are read block by block, each by the same rules. A table's
// cell that wraps over lines that its row's other cells stand between is read within
// that row, its lines one after the other (wrapped_cells.h).
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_READING_ORDER_H_
#define SORVANEL_ENGINE_INTERNAL_READING_ORDER_H_

#include <cstddef>
#include <vector>

namespace sorvanel::engine {

// An axis-aligned box in picture pixels, right > left and bottom > top.
struct LineBox {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// A line drawn down the picture at `x`, from `top` to `bottom`, in picture pixels.
struct Divider {
  float x = 0, top = 0, bottom = 0;
};

// How two neighbouring boxes of a row stand apart.
enum class Separation {
  kTouching,  // no visible gap: pieces of one run of text that the detector cut
  kWordGap,   // a visible gap under two line heights: words of one line
  kCellGap,   // a wider gap: cells of a table, a label and its far value
};

// One row of the reply: its boxes left to right and what stands between each two.
struct OrderedLine {
  std::vector<size_t> boxes;
  std::vector<Separation> separations;  // boxes.size() - 1 of them
};

// The rows in reading order, each its boxes in reading order (left to right, a wrapped
// cell's lines top to bottom, touching). Every index into `boxes` appears exactly once.
// `dividers` are the lines drawn down the same picture. Neutral result: none for no
// boxes.
std::vector<OrderedLine> OrderLines(const std::vector<LineBox>& boxes,
                                    const std::vector<Divider>& dividers = {});

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_READING_ORDER_H_
