// INTERNAL to engine/: puts the boxes of recognised text in reading order and joins the
// boxes that sit on one visual line.
//
// Boxes that overlap mostly in height and lie close along the line make one visual
// line. The lines are then read top to bottom and left to right, a block of columns
// (a gutter that runs the height of the block, with lines on both sides) column by
// column, by recursive cuts along the empty bands between lines.
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_READING_ORDER_H_
#define SORVANEL_ENGINE_INTERNAL_READING_ORDER_H_

#include <string>
#include <vector>

namespace sorvanel::engine {

// An axis-aligned box in picture pixels, right > left and bottom > top.
struct LineBox {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// The visual lines in reading order, each the indices into `boxes` of its boxes, left
// to right. Every index appears exactly once. Neutral result: none for no boxes.
std::vector<std::vector<size_t>> OrderLines(const std::vector<LineBox>& boxes);

// What goes between two pieces of one visual line, given the last character of the
// left piece and the first of the right one: nothing next to Chinese (or Japanese or
// Korean) script, whose lines are written without spaces, a space otherwise.
std::string JoinText(char32_t leftLast, char32_t rightFirst);

// True for the characters of the Chinese, Japanese and Korean scripts and their
// full-width punctuation, which are written without spaces between them.
bool IsCjk(char32_t c);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_READING_ORDER_H_
