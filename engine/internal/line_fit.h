// INTERNAL to engine/: the detected boxes fitted to their lines before they are cut
// out: a box that hugs low ink is given its line's height (row_height.h), boxes take in
// the low marks beside them that the detector left out (low_marks.h), and all are
// lengthened over the marks at their ends (line_ends.h).
//
// Pure function; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_LINE_FIT_H_
#define SORVANEL_ENGINE_INTERNAL_LINE_FIT_H_

#include <vector>

#include <opencv2/core.hpp>

#include "engine/internal/quad.h"

namespace sorvanel::engine {

// The boxes to read for the detector's `boxes` of `picture`, in no particular order
// (a box whose marks a line beside it took in is left out). REQUIRES: picture is
// 8-bit, 3 channels. May throw cv::Exception (callers catch).
std::vector<Quad> FitToLines(const cv::Mat& picture, const std::vector<Quad>& boxes);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_LINE_FIT_H_
