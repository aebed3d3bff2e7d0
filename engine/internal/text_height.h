// INTERNAL to engine/: how high a picture's text is, from its ink alone, before any
// model has seen it, so that the detector reads the picture once at the scale its text
// needs.
//
// Pure function; safe on any thread. May throw cv::Exception (callers catch).
#ifndef SORVANEL_ENGINE_INTERNAL_TEXT_HEIGHT_H_
#define SORVANEL_ENGINE_INTERNAL_TEXT_HEIGHT_H_

#include <opencv2/core.hpp>

namespace sorvanel::engine {

// The height in pixels of the tall characters of the text in `picture` (8-bit RGB):
// capitals and ascenders of Latin text, whole Chinese characters; the height of the
// connected pieces of ink that most characters reach (a high percentile of those of a
// character's size). Neutral result: 0 when the picture shows too few such pieces
// (a photograph, a blank picture).
float TextHeight(const cv::Mat& picture);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_TEXT_HEIGHT_H_
