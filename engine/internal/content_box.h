// INTERNAL to engine/: the part of a picture that differs from its background, which
// is all that the detector needs to read: a screenshot or a scanned page is mostly
// empty, and the detector's cost grows with its area.
//
// Pure function; safe on any thread. May throw cv::Exception (callers catch).
#ifndef SORVANEL_ENGINE_INTERNAL_CONTENT_BOX_H_
#define SORVANEL_ENGINE_INTERNAL_CONTENT_BOX_H_

#include <opencv2/core.hpp>

namespace sorvanel::engine {

// 1 where the grey of `picture` (8-bit RGB) differs from the background's (the median
// grey of its border) by more than JPEG's ringing or a photo's gradient near the border
// would, 0 elsewhere: the picture's ink (8-bit, one channel, the picture's size).
cv::Mat InkMask(const cv::Mat& picture);

// The box of the pixels of `picture` (8-bit RGB) whose grey differs from the
// background's (the median grey of its border), grown by a margin; the whole picture
// when that box is most of it; an empty box for a picture of background alone.
cv::Rect ContentBox(const cv::Mat& picture);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_CONTENT_BOX_H_
