/*
 * Cuts a wide line at gaps in its ink and joins the pieces' readings back into one line: the
 * caller reads each piece between cuts and passes its starting pixel to JoinPieces.
 */
#include "engine/internal/line_pieces.h"

#include <algorithm>
#include <cmath>

namespace sorvanel::engine {

std::vector<int> PieceCuts(int width, const std::vector<InkGap>& gaps, int maxPiece) {
  std::vector<int> cuts;
  // Each cut lands in (start + maxPiece/2, start + maxPiece], at a gap's centre or else at the
  // limit, so every piece advances by over half of maxPiece and the loop ends.
  for (int start = 0; width - start > maxPiece;) {
    const int limit = start + maxPiece;
    int cut = limit, widest = 0;
    for (const InkGap& gap : gaps) {
      const int centre = (gap.start + gap.end) / 2;
      const int room = gap.end - gap.start;
      // The rightmost of the widest: pieces as long as they may be.
      if (centre > start + maxPiece / 2 && centre <= limit && room >= widest) {
        cut = centre;
        widest = room;
      }
    }
    cuts.push_back(cut);
    start = cut;
  }
  return cuts;
}

LineReading JoinPieces(const std::vector<LineReading>& pieces, const std::vector<int>& starts) {
  LineReading joined;
  for (const LineReading& piece : pieces) {
    if (piece.pixelsPerStep > 0) {
      joined.pixelsPerStep = piece.pixelsPerStep;
      break;
    }
  }
  if (joined.pixelsPerStep <= 0) return joined;
  for (size_t k = 0; k < pieces.size(); ++k) {
    const LineReading& piece = pieces[k];
    size_t first = 0, last = piece.chars.size();
    while (first < last && piece.chars[first].utf8 == " ") ++first;
    while (last > first && piece.chars[last - 1].utf8 == " ") --last;
    for (size_t i = first; i < last; ++i) {
      RecognizedChar c = piece.chars[i];
      // Piece steps go to line pixels, then to the joined scale: start 300, step 10 at 4 pixels
      // per step, joined 4, gives 340/4 = 85.
      const double from = starts[k] + c.firstStep * piece.pixelsPerStep;
      const double to = starts[k] + c.lastStep * piece.pixelsPerStep;
      c.firstStep = static_cast<int>(std::lround(from / joined.pixelsPerStep));
      c.lastStep = std::max(c.firstStep, static_cast<int>(std::lround(to / joined.pixelsPerStep)));
      joined.chars.push_back(std::move(c));
    }
  }
  return joined;
}

}  // namespace sorvanel::engine
