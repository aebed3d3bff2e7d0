// Reading order on boxes placed by hand: which boxes make one row and how they stand
// apart, and in which order rows, blocks and columns are read.
#include "engine/internal/reading_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvanel::engine {
namespace {

// A box of text 20 pixels high whose top-left corner is at (x, y), `width` long.
LineBox Box(float x, float y, float width) { return {x, y, x + width, y + 20}; }

// The rows as text: rows apart by " / ", a row's boxes by "-" (touching), " " (a word
// gap) or "|" (a cell gap).
std::string Describe(const std::vector<OrderedLine>& lines) {
  std::string out;
  for (const OrderedLine& line : lines) {
    if (!out.empty()) out += " / ";
    for (size_t k = 0; k < line.boxes.size(); ++k) {
      if (k > 0) {
        const Separation s = line.separations[k - 1];
        out += s == Separation::kTouching ? "-" : s == Separation::kWordGap ? " " : "|";
      }
      out += std::to_string(line.boxes[k]);
    }
  }
  return out;
}

// `rows` rows of `columns` boxes each, `width` long, the columns `pitch` apart and the
// rows 30 pixels apart from `top`, numbered row by row.
std::vector<LineBox> Grid(size_t rows, size_t columns, float width, float pitch, float top = 0) {
  std::vector<LineBox> boxes;
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < columns; ++c) boxes.push_back(Box(pitch * c, top + 30.f * r, width));
  }
  return boxes;
}

std::vector<LineBox> Concat(std::vector<LineBox> a, const std::vector<LineBox>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ReadingOrderTest, Table) {
  struct Case {
    const char* name;
    std::vector<LineBox> boxes;
    const char* rows;
  };
  const Case cases[] = {
      {"no boxes", {}, ""},
      {"one box", {Box(0, 0, 100)}, "0"},
      {"lines top to bottom, given in any order",
       {Box(0, 60, 300), Box(0, 0, 300), Box(0, 30, 300)},
       "1 / 2 / 0"},
      {"pieces of one line a word gap apart, left to right",
       {Box(130, 2, 100), Box(0, 0, 100)},
       "1 0"},
      {"pieces of one line that touch", {Box(95, 0, 100), Box(0, 0, 100)}, "1-0"},
      {"cells far apart on one row make one line", {Box(400, 0, 100), Box(0, 0, 100)}, "1|0"},
      {"boxes that share less than half their height are two rows",
       {Box(0, 0, 100), Box(110, 12, 100)},
       "0 / 1"},
      {"short lines that line up across a gutter are a table's rows", Grid(3, 2, 100, 260),
       "0|1 / 2|3 / 4|5"},
      {"two columns of running text: the left column first, though their lines line up",
       Grid(4, 2, 400, 440), "0 / 2 / 4 / 6 / 1 / 3 / 5 / 7"},
      {"a heading across two columns of running text is read before them",
       Concat({Box(0, 0, 840)}, Grid(4, 2, 400, 440, 40)), "0 / 1 / 3 / 5 / 7 / 2 / 4 / 6 / 8"},
      {"a sidebar whose rows do not line up with the list beside it is read first",
       {Box(0, 0, 80), Box(0, 40, 80), Box(0, 80, 80), Box(0, 120, 80), Box(200, 13, 300),
        Box(200, 51, 300), Box(200, 89, 300), Box(200, 127, 300)},
       "0 / 1 / 2 / 3 / 4 / 5 / 6 / 7"},
      {"a table in one of two columns of running text stays in its column",
       Concat(Concat(Grid(6, 1, 400, 0), {Box(440, 0, 400), Box(440, 30, 400), Box(440, 60, 400)}),
              {Box(440, 95, 80), Box(640, 95, 80), Box(440, 125, 80), Box(640, 125, 80)}),
       "0 / 1 / 2 / 3 / 4 / 5 / 6 / 7 / 8 / 9|10 / 11|12"},
      {"a cell in the middle of a wrapped cell's two lines is on the table's row, no column",
       {Box(0, 0, 100), Box(200, 0, 250), Box(0, 45, 100), Box(200, 35, 250), Box(200, 57, 250),
        Box(0, 105, 100), Box(200, 95, 250), Box(200, 117, 250)},
       "0|1 / 2|3 / 4 / 5|6 / 7"},
      // A web page's table stands its cells in the middle of their rows: a wrapped cell's
      // first line above the row's other cells and its last below them.
      {"a cell wrapped over two lines that the row's cells stand between is read in its row",
       {Box(0, 0, 100), Box(200, 0, 250), Box(500, 0, 80), Box(200, 42, 250), Box(200, 64, 250),
        Box(0, 53, 100), Box(500, 53, 80), Box(0, 120, 100), Box(200, 120, 250), Box(500, 120, 80)},
       "0|1|2 / 5|3-4|6 / 7|8|9"},
      {"a cell wrapped over three lines, its middle one on the row",
       {Box(0, 0, 100), Box(200, 0, 250), Box(500, 0, 80), Box(200, 40, 250), Box(200, 62, 250),
        Box(200, 84, 250), Box(0, 62, 100), Box(500, 62, 80), Box(0, 140, 100), Box(200, 140, 250),
        Box(500, 140, 80)},
       "0|1|2 / 6|3-4-5|7 / 8|9|10"},
      // A manual page's table sets its rows as closely as a cell's lines: the lines
      // around a row continue the cells above and of the row itself, and stay lines.
      {"rows set as closely as lines keep their wrapped cells' lines apart",
       {Box(0, 0, 80), Box(130, 0, 60), Box(240, 0, 50), Box(340, 0, 250), Box(340, 22, 200),
        Box(0, 44, 80), Box(130, 44, 60), Box(240, 44, 50), Box(340, 44, 250), Box(340, 66, 150),
        Box(0, 88, 80), Box(240, 88, 50), Box(340, 88, 250)},
       "0|1|2|3 / 4 / 5|6|7|8 / 9 / 10|11|12"},
      // Code: the keyword a word gap before the indented line it begins is of that line.
      {"indented lines of code around a line that begins further left",
       {Box(0, 0, 300), Box(80, 22, 250), Box(40, 44, 30), Box(80, 44, 150), Box(80, 66, 250)},
       "0 / 1 / 2 3 / 4"},
      {"lines drawn across each other are read top to bottom",
       {Box(0, 5, 300), Box(100, 0, 300)},
       "1 / 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(OrderLines(c.boxes)), c.rows) << c.name;
  }
}

// A line drawn down the gutter parts a block only where the rows alone cannot tell: a
// sidebar whose rows line up with a longer list's. The pane: five places at x 0, a list
// of eight rows at x 200 with the same pitch, a divider at x 150.
TEST(ReadingOrderTest, Dividers) {
  std::vector<LineBox> pane;
  for (int i = 0; i < 5; ++i) pane.push_back(Box(0, 30.f * i + 3, 80));
  for (int i = 0; i < 8; ++i) pane.push_back(Box(200, 30.f * i, 300));
  const Divider border{150, 0, 240};
  struct Case {
    const char* name;
    std::vector<LineBox> boxes;
    std::vector<Divider> dividers;
    const char* rows;
  };
  const Case cases[] = {
      {"without a divider the pane's rows are the list's",
       pane,
       {},
       "0|5 / 1|6 / 2|7 / 3|8 / 4|9 / 10 / 11 / 12"},
      {"a divider down the gutter makes the pane a block, read first",
       pane,
       {border},
       "0 / 1 / 2 / 3 / 4 / 5 / 6 / 7 / 8 / 9 / 10 / 11 / 12"},
      {"a divider beside the list's last rows only parts nothing",
       pane,
       {{150, 150, 240}},
       "0|5 / 1|6 / 2|7 / 3|8 / 4|9 / 10 / 11 / 12"},
      {"a divider across boxes rather than in a gutter parts nothing",
       pane,
       {{250, 0, 240}},
       "0|5 / 1|6 / 2|7 / 3|8 / 4|9 / 10 / 11 / 12"},
      // A table ruled between all its columns: its rows stay rows, also where the first
      // column's cells end early.
      {"a table with a rule in every gutter is read row by row",
       {Box(0, 0, 80), Box(200, 0, 80), Box(400, 0, 80), Box(0, 30, 80), Box(200, 30, 80),
        Box(400, 30, 80), Box(200, 60, 80), Box(400, 60, 80), Box(200, 90, 80), Box(400, 90, 80)},
       {{150, 0, 110}, {350, 0, 110}},
       "0|1|2 / 3|4|5 / 6|7 / 8|9"},
      {"labels and their values ruled apart, each row with both, stay rows",
       Grid(5, 2, 100, 200),
       {{150, 0, 140}},
       "0|1 / 2|3 / 4|5 / 6|7 / 8|9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(OrderLines(c.boxes, c.dividers)), c.rows) << c.name;
  }
}

// Every box is placed exactly once, whatever their arrangement, and each row has one
// separation fewer than boxes.
TEST(ReadingOrderTest, EveryBoxOnce) {
  std::vector<LineBox> boxes;
  for (int i = 0; i < 60; ++i) {
    boxes.push_back(Box(static_cast<float>((i * 37) % 500), static_cast<float>((i * 53) % 400),
                        static_cast<float>(40 + (i * 13) % 200)));
  }
  std::vector<int> seen(boxes.size(), 0);
  for (const OrderedLine& line : OrderLines(boxes)) {
    EXPECT_EQ(line.separations.size() + 1, line.boxes.size());
    for (size_t index : line.boxes) ++seen[index];
  }
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << i;
}

}  // namespace
}  // namespace sorvanel::engine
