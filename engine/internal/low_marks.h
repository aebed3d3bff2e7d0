// INTERNAL to engine/: lengthens the detected boxes over the low marks beside them that
// the detector left out.
//
// The detector finds words by their letters' bodies; a run of marks without ascenders
// or descenders ("-rw-r--r--" of a terminal's listing, the "一、" before a Chinese
// heading, "..." or "—") it often leaves out whole, or finds only in part. Beside a
// box, in its band, such marks are taken in: pieces of ink no higher than most of the
// box's height, each at most a word gap from the last, up to the next box or anything
// taller (a capital, an icon, a table's rule).
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_LOW_MARKS_H_
#define SORVANEL_ENGINE_INTERNAL_LOW_MARKS_H_

#include <vector>

#include <opencv2/core.hpp>

#include "engine/internal/quad.h"
#include "engine/internal/row_height.h"

namespace sorvanel::engine {

// `boxes` with each nearly level box lengthened over the low marks beside it in its
// line (marks are low against the line's height); turned boxes are kept as they are.
// REQUIRES: picture is 8-bit, 3 channels; extents are RowExtents(boxes) (or of the
// boxes before GrowToRowHeight). May throw cv::Exception (callers catch).
std::vector<Quad> TakeInLowMarks(const cv::Mat& picture, std::vector<Quad> boxes,
                                 const std::vector<RowExtent>& extents,
                                 const std::vector<bool>& low);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_LOW_MARKS_H_
