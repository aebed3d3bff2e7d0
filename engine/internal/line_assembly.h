// INTERNAL to engine/: the last stage of the engine: the readings of the detected
// boxes become the reply's lines. The boxes are put in reading order and the boxes of
// one row joined (reading_order.h), each line with the scores of all its characters
// and the hull of its boxes.
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_LINE_ASSEMBLY_H_
#define SORVANEL_ENGINE_INTERNAL_LINE_ASSEMBLY_H_

#include <string>
#include <vector>

#include "engine/internal/line_reading.h"
#include "engine/internal/reading_order.h"
#include "engine/ocr_engine.h"

namespace sorvanel::engine {

// One detected box's text, where it stands, and its characters' scores.
struct PlacedReading {
  std::string text;  // UTF-8, with its word spaces
  std::vector<float> scores;
  LineBox box;
  char32_t first = 0, last = 0;  // the text's first and last characters
};

// The mean of the reading's character scores; 0 for no characters.
double MeanScore(const LineReading& reading);

// The reading of one box as placed text; `box` is the axis-aligned hull of its box.
// Its text is empty when the reading holds spaces alone (the caller leaves it out).
// REQUIRES: reading has characters.
PlacedReading PlaceReading(const LineReading& reading, const LineBox& box);

// What goes between two boxes of one row, given how they stand apart and the last
// character of the left one and the first of the right one: two spaces between cells
// (as a table's row reads), one between words, also Chinese ones a visible gap apart;
// nothing between touching pieces next to Chinese (or Japanese or Korean) script,
// whose running text is written without spaces, a space between Latin ones.
std::string JoinText(Separation separation, char32_t leftLast, char32_t rightFirst);

// The pieces without those that the detector found twice: a piece whose box lies mostly
// inside a box of the same line whose text holds its text ("1" beside "1 root root").
std::vector<PlacedReading> WithoutRepeats(const std::vector<PlacedReading>& placed);

// The lines in reading order, each the boxes of one row joined, with the mean,
// variance and minimum of its characters' scores and its hull rounded outwards to
// whole pixels. Pieces found twice are dropped (WithoutRepeats), and where two pieces
// of a row overlap, the characters that begin the right one and repeat the end of the
// left one within the overlap are read once ("16:05" and "05 'Budget" give "16:05
// 'Budget"). `dividers` are the lines drawn down the picture (reading_order.h).
// Neutral result: no lines for no pieces.
std::vector<RecognizedLine> AssembleLines(const std::vector<PlacedReading>& pieces,
                                          const std::vector<Divider>& dividers = {});

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_LINE_ASSEMBLY_H_
