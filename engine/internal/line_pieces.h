// INTERNAL to engine/: a long line read in pieces. The recogniser reads a line of a few
// hundred pixels (at its input height) reliably and fastest, per pixel, with one thread
// (measured with bench/model_timing: 45 G multiply-adds a second up to 320 pixels
// against 36 at 1280, and less memory); a line of 150 characters read whole comes out
// garbled. So a wide line is cut at gaps in its ink into pieces that are read apart,
// and their readings joined again into the line's, whose word spaces are then found as
// for any line.
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_LINE_PIECES_H_
#define SORVANEL_ENGINE_INTERNAL_LINE_PIECES_H_

#include <vector>

#include "engine/internal/line_reading.h"

namespace sorvanel::engine {

// Where to cut a line `width` pixels wide (the crop scaled to the recogniser's height
// at its own proportions) whose ink has `gaps`, so that no piece is wider than
// maxPiece: at each step the widest gap in the second half of the room left, or, where
// the ink shows none there (one long stroke), at the room's end. The cut positions,
// left to right; none for a line that fits. REQUIRES: maxPiece >= 2.
std::vector<int> PieceCuts(int width, const std::vector<InkGap>& gaps, int maxPiece);

// The readings of a line's pieces, which start at starts[k] pixels of the line, joined
// into one reading in the first piece's steps: the characters in order, each at its
// place along the line; the recogniser's own spaces at the pieces' ends dropped (the
// line's gaps give the word spaces again). Gaps and heights are the caller's to set.
// REQUIRES: pieces.size() == starts.size().
LineReading JoinPieces(const std::vector<LineReading>& pieces, const std::vector<int>& starts);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_LINE_PIECES_H_
