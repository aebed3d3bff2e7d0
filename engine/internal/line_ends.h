// INTERNAL to engine/: lengthens the detected boxes over the marks at their ends that
// the detector leaves out.
//
// The detector sees words, not the low marks beside them: the underscores of
// "__init__" fall outside its box of "init", and the crop's margin (a fifth of the
// line's height) does not reach them, so the recogniser never sees them. Each box is
// lengthened along its line over the ink that continues it: runs of ink in the line's
// band, each at most kMaxMarkGap from the last, up to kMaxReach in all and never into
// another box. Ink that runs on past that reach (a table's rule, an underline) is no
// mark and is left out.
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_LINE_ENDS_H_
#define SORVANEL_ENGINE_INTERNAL_LINE_ENDS_H_

#include <vector>

#include <opencv2/core.hpp>

#include "engine/internal/quad.h"

namespace sorvanel::engine {

// `boxes` with each nearly level box lengthened at both ends over the marks that
// continue it; turned boxes are kept as they are. REQUIRES: picture is 8-bit, 3
// channels. May throw cv::Exception (callers catch).
std::vector<Quad> ExtendOverMarks(const cv::Mat& picture, std::vector<Quad> boxes);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_LINE_ENDS_H_
