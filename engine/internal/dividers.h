// INTERNAL to engine/: the lines drawn down a picture that part its blocks: a pane's
// border beside a sidebar, the edge of a sidebar's own background, a rule between a
// page's columns. Reading order (reading_order.h) takes a block beside such a divider
// as a block of its own where the rows alone cannot tell (a sidebar whose rows happen
// to line up with the list's beside it).
//
// Pure function; safe on any thread. May throw cv::Exception (callers catch).
#ifndef SORVANEL_ENGINE_INTERNAL_DIVIDERS_H_
#define SORVANEL_ENGINE_INTERNAL_DIVIDERS_H_

#include <vector>

#include <opencv2/core.hpp>

#include "engine/internal/reading_order.h"

namespace sorvanel::engine {

// The vertical edges of `picture` (8-bit RGB) at least `minLength` pixels long: columns
// of pixels whose grey differs from the next column's by kEdgeContrast or more, broken
// nowhere by more than a few pixels (a line crossing it). The two edges of one thin
// line are one divider. Neutral result: none for a picture narrower than two pixels, a
// `minLength` under one, or a picture with thousands of such edges (a photograph, noise).
//
// Memory: a few integers per column of the picture; the picture is read once, row by
// row.
std::vector<Divider> FindDividers(const cv::Mat& picture, int minLength);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_DIVIDERS_H_
