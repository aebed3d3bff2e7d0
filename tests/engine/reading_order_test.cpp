// Reading order on boxes placed by hand: which boxes make one visual line, and in
// which order the lines and columns are read.
#include "engine/internal/reading_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorvanel::engine {
namespace {

// A box of text 20 pixels high whose top-left corner is at (x, y), `width` long.
LineBox Box(float x, float y, float width) { return {x, y, x + width, y + 20}; }

TEST(ReadingOrderTest, Table) {
  struct Case {
    const char* name;
    std::vector<LineBox> boxes;
    std::vector<std::vector<size_t>> lines;
  };
  const Case cases[] = {
      {"no boxes", {}, {}},
      {"one box", {Box(0, 0, 100)}, {{0}}},
      {"lines top to bottom, given in any order",
       {Box(0, 60, 300), Box(0, 0, 300), Box(0, 30, 300)},
       {{1}, {2}, {0}}},
      {"pieces of one line close together are joined left to right",
       {Box(130, 2, 100), Box(0, 0, 100)},
       {{1, 0}}},
      {"pieces far apart on one line stay apart, left to right",
       {Box(400, 0, 100), Box(0, 0, 100)},
       {{1}, {0}}},
      {"boxes that share less than half their height are two lines",
       {Box(0, 0, 100), Box(110, 12, 100)},
       {{0}, {1}}},
      {"two columns of three lines each: the left column first",
       {Box(0, 0, 200), Box(260, 0, 200), Box(0, 30, 200), Box(260, 30, 200), Box(0, 60, 200),
        Box(260, 60, 200)},
       {{0}, {2}, {4}, {1}, {3}, {5}}},
      {"a heading across two columns is read before them",
       {Box(0, 40, 200), Box(260, 40, 200), Box(0, 70, 200), Box(260, 70, 200), Box(0, 0, 460)},
       {{4}, {0}, {2}, {1}, {3}}},
      {"lines drawn across each other are read top to bottom",
       {Box(0, 5, 300), Box(100, 0, 300)},
       {{1}, {0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OrderLines(c.boxes), c.lines) << c.name;
  }
}

// Every box is placed exactly once, whatever their arrangement.
TEST(ReadingOrderTest, EveryBoxOnce) {
  std::vector<LineBox> boxes;
  for (int i = 0; i < 60; ++i) {
    boxes.push_back(Box(static_cast<float>((i * 37) % 500), static_cast<float>((i * 53) % 400),
                        static_cast<float>(40 + (i * 13) % 200)));
  }
  std::vector<int> seen(boxes.size(), 0);
  for (const std::vector<size_t>& line : OrderLines(boxes)) {
    for (size_t index : line) ++seen[index];
  }
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << i;
}

}  // namespace
}  // namespace sorvanel::engine
