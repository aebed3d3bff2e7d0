// INTERNAL to engine/: the ink of a line's crop, told from its background without a
// model, and counted row by row; the line splitter and the word spaces both look at it.
//
// Pure functions; safe on any thread. May throw cv::Exception (callers catch).
#ifndef SORVANEL_ENGINE_INTERNAL_INK_ROWS_H_
#define SORVANEL_ENGINE_INTERNAL_INK_ROWS_H_

#include <vector>

#include <opencv2/core.hpp>

namespace sorvanel::engine {

// One byte per pixel of `crop` (8-bit RGB): 1 where it is ink, 0 where it is
// background. The grey threshold is Otsu's; ink is whichever side is the minority, so
// that light text on a dark bar comes out as ink too.
cv::Mat CropInk(const cv::Mat& crop);

// The number of ink pixels in each row of `ink` (a mask made by CropInk).
std::vector<int> InkPerRow(const cv::Mat& ink);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_INK_ROWS_H_
