// A long line's cuts at the gaps of its ink, and its pieces' readings joined again: pure
// code on hand-made gaps and readings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/internal/line_pieces.h"

namespace sorvanel::engine {
namespace {

TEST(LinePiecesTest, CutsAtTheWidestGapInTheSecondHalfOfEachPiece) {
  struct Case {
    const char* name;
    int width;
    std::vector<InkGap> gaps;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"fits", 400, {{100, 110}}, {}},
      {"widest_gap_wins", 700, {{210, 214}, {300, 316}, {380, 384}}, {308}},
      {"rightmost_of_equal_gaps", 700, {{260, 264}, {350, 354}}, {352}},
      // A gap in the first half would leave a short piece: not taken.
      {"first_half_gap_ignored", 700, {{100, 140}}, {400}},
      {"no_gap_cuts_at_the_limit", 1000, {}, {400, 800}},
      {"several_pieces", 1300, {{390, 396}, {770, 778}, {1150, 1152}}, {393, 774, 1151}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PieceCuts(c.width, c.gaps, 400), c.expected);
  }
}

RecognizedChar Char(const char* utf8, int first, int last) {
  RecognizedChar c;
  c.utf8 = utf8;
  c.code = static_cast<unsigned char>(utf8[0]);
  c.firstStep = first;
  c.lastStep = last;
  return c;
}

TEST(LinePiecesTest, JoinsPiecesAtTheirPlacesAlongTheLine) {
  LineReading left, right;
  left.pixelsPerStep = 10;
  left.chars = {Char("a", 1, 2), Char("b", 4, 5), Char(" ", 7, 7)};
  // The second piece starts 80 pixels in, and its steps are a little narrower.
  right.pixelsPerStep = 9.5;
  right.chars = {Char(" ", 0, 0), Char("c", 2, 3), Char("d", 6, 6)};
  const LineReading joined = JoinPieces({left, right}, {0, 80});
  ASSERT_EQ(joined.chars.size(), 4u);
  const char* texts[] = {"a", "b", "c", "d"};
  const int firsts[] = {1, 4, 10, 14};  // (80 + 2 * 9.5) / 10 = 9.9, (80 + 57) / 10 = 13.7
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(joined.chars[i].utf8, texts[i]);
    EXPECT_EQ(joined.chars[i].firstStep, firsts[i]) << texts[i];
    EXPECT_GE(joined.chars[i].lastStep, joined.chars[i].firstStep);
  }
  EXPECT_EQ(joined.pixelsPerStep, 10);
  // A piece that read nothing (a failed inference) leaves the others.
  EXPECT_EQ(JoinPieces({LineReading(), right}, {0, 80}).chars.size(), 2u);
  EXPECT_TRUE(JoinPieces({}, {}).chars.empty());
}

}  // namespace
}  // namespace sorvanel::engine
