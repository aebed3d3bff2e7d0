// INTERNAL to engine/: puts the boxes of recognised text in reading order and groups
// the boxes that sit on one visual line. Geometry alone: what the boxes say is not
// looked at.
//
// Boxes that overlap mostly in height and lie close along the line make one visual
// line. The lines are then read top to bottom and left to right, a block of columns
// (a gutter that runs the height of the block, with lines on both sides) column by
// column, by recursive cuts along the empty bands between lines.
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

// The visual lines in reading order, each the indices into `boxes` of its boxes, left
// to right. Every index appears exactly once. Neutral result: none for no boxes.
std::vector<std::vector<size_t>> OrderLines(const std::vector<LineBox>& boxes);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_READING_ORDER_H_
