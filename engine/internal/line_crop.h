// INTERNAL to engine/: the detected lines' boxes cut out of the picture as upright
// strips for the recogniser.
#ifndef SORVANEL_ENGINE_INTERNAL_LINE_CROP_H_
#define SORVANEL_ENGINE_INTERNAL_LINE_CROP_H_

#include <vector>

#include <opencv2/core.hpp>

#include "engine/internal/quad.h"

namespace sorvanel::engine {

// Each box's content, with a margin around it, warped to an upright rectangle as
// long and as high as the box with its margin. The margin gives the recogniser the
// room around the text that it was trained with (the detector's boxes hug the ink and
// clip a final full stop); it stops halfway to a neighbouring box, so that no strip
// takes in a stroke of its neighbour. A strip at least kTallCropRatio times as high as
// it is long is a vertical line: it is turned a quarter counter-clockwise, so that its
// text runs left to right. REQUIRES: picture is 8-bit, 3 channels. May throw
// cv::Exception (callers catch).
std::vector<cv::Mat> CropLines(const cv::Mat& picture, const std::vector<Quad>& boxes);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_LINE_CROP_H_
