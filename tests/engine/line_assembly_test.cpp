// The last stage of the engine on readings placed by hand: pieces of a line that the
// detector found twice are read once.
#include "engine/internal/line_assembly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/utf8.h"

namespace sorvanel::engine {
namespace {

PlacedReading Piece(const std::string& text, LineBox box) {
  PlacedReading p;
  p.text = text;
  p.box = box;
  const std::u32string chars = Utf8ToCodePoints(text);
  p.first = chars.front();
  p.last = chars.back();
  p.scores.assign(chars.size(), 0.9f);
  return p;
}

std::string Read(const std::vector<PlacedReading>& pieces) {
  std::string out;
  for (const RecognizedLine& line : AssembleLines(pieces)) out += line.text + "\n";
  return out;
}

TEST(LineAssemblyTest, PiecesFoundTwiceAreReadOnce) {
  struct Case {
    const char* name;
    std::vector<PlacedReading> pieces;
    const char* read;
  };
  const Case cases[] = {
      // A terminal's `ls -l`: the link count alone and again with its owner.
      {"a piece inside a longer box of the same line",
       {Piece("-rw-r--r--", {3, 101, 94, 115}), Piece("1 root root", {103, 99, 202, 116}),
        Piece("1", {98, 100, 116, 113}), Piece("3120 2024-03-14 09:15", {234, 98, 426, 115})},
       "-rw-r--r-- 1 root root 3120 2024-03-14 09:15\n"},
      {"two boxes that overlap where they meet",
       {Piece("1 root root 22716 2024-02-28 16:05", {96, 60, 427, 77}),
        Piece("05 'Budget 2024.ods'", {408, 60, 586, 78})},
       "1 root root 22716 2024-02-28 16:05 'Budget 2024.ods'\n"},
      {"code: a keyword found alone and with its line",
       {Piece("def init(self):", {117, 159, 327, 177}), Piece("def", {116, 160, 147, 175})},
       "def init(self):\n"},
      // What the rules must not touch.
      {"touching boxes whose ends are alike but wider than their overlap",
       {Piece("2024-03-05", {0, 0, 100, 20}), Piece("05 fine", {98, 0, 170, 20})},
       "2024-03-05 05 fine\n"},
      {"a box inside another whose text is not part of it",
       {Piece("Total due", {0, 0, 200, 20}), Piece("€", {150, 2, 165, 18})},
       "Total due\n€\n"},
      {"the same word on the next line",
       {Piece("1 root root", {103, 99, 202, 116}), Piece("1", {103, 120, 116, 136})},
       "1 root root\n1\n"},
      {"a number that repeats in the next cell",
       {Piece("12", {0, 0, 20, 20}), Piece("12", {200, 0, 220, 20})},
       "12  12\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.pieces), c.read) << c.name;
}

}  // namespace
}  // namespace sorvanel::engine
