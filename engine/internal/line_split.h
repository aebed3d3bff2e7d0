// INTERNAL to engine/: finds detected boxes that may hold two lines, and the two boxes
// to read instead.
//
// Lines set so tightly that their characters touch or overlap (a heading of two lines
// in large bold Chinese at 0.9 of its size) make one region in the detector's map, and
// so one box about twice as high as the picture's other lines; read as one crop, the
// two lines come out as a few wrong characters or are dropped for their low score. The
// rows of ink inside such a box thin out where the lines meet, near its middle. Such a
// box is cut there into two overlapping halves, and both the whole and the halves are
// read: the halves replace the whole when they read clearly better (ReadsBetterSplit),
// so that a single line with a thin middle of its own is never cut.
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_LINE_SPLIT_H_
#define SORVANEL_ENGINE_INTERNAL_LINE_SPLIT_H_

#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/internal/line_reading.h"
#include "engine/internal/quad.h"

namespace sorvanel::engine {

// A box that may hold two lines, and its halves, upper first.
struct SplitCandidate {
  size_t box = 0;  // index into the boxes
  Quad upper, lower;
};

// The boxes (nearly level, wide, and at least kMinMergedHeight times the median height
// of the other boxes when there are a few) whose rows of ink thin out near their
// middle. REQUIRES: picture is 8-bit, 3 channels. May throw cv::Exception (callers
// catch).
std::vector<SplitCandidate> FindMergedLines(const cv::Mat& picture,
                                            const std::vector<Quad>& boxes);

// Whether the halves' readings are clearly better than the whole's: both hold
// characters, and their mean score is higher by a margin.
bool ReadsBetterSplit(const LineReading& whole, const LineReading& upper,
                      const LineReading& lower);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_LINE_SPLIT_H_
