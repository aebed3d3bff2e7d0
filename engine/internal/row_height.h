// INTERNAL to engine/: gives boxes that hug their ink lower than their line the line's
// height before they are cut out.
//
// The detector's box follows the ink it sees: a run of marks without ascenders or
// descenders ("-rw-r--r--", "1", "—", "...") gets a box as low as its x-height, or
// lower, while the other boxes of its row are as high as the font. The crop's margin
// is a fraction of the box's own height, so such a crop is a thin strip in which the
// marks fill the whole height, unlike anything the recogniser was trained on: it reads
// "- P= = P-" or nothing. Such a box is given the vertical extent of the nearest
// ordinary line box of its row (one that holds most of its height and is much higher,
// though no higher than the picture's ordinary lines: a heading's or two merged lines'
// box is no measure of a line).
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_ROW_HEIGHT_H_
#define SORVANEL_ENGINE_INTERNAL_ROW_HEIGHT_H_

#include <vector>

#include "engine/internal/quad.h"

namespace sorvanel::engine {

// The top and bottom of a box's line.
struct RowExtent {
  float top = 0, bottom = 0;
};

// For each box, the vertical extent of the ordinary line boxes of its row that hold most
// of its height and are at least as high, its own among them; a turned box's own.
std::vector<RowExtent> RowExtents(const std::vector<Quad>& boxes);

// Whether a nearly level box is much lower than its line and its top lies below the
// line's: it hugs ink without ascenders.
bool HugsLowInk(const Quad& box, const RowExtent& row);

// `boxes` with each nearly level box that is much lower than its line, and whose top
// lies below the line's, grown to the line's extent; the others as they are.
// REQUIRES: extents are RowExtents(boxes).
std::vector<Quad> GrowToRowHeight(std::vector<Quad> boxes, const std::vector<RowExtent>& extents);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_ROW_HEIGHT_H_
