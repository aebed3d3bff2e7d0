// INTERNAL to engine/: a recognised line's text, with the spaces between words that
// the recogniser left out put back from the picture of the line.
//
// PP-OCRv4 often reads "Payment by bank transfer" as "Paymentbybanktransfer": its
// space class is rarely the best at a word gap. Its time steps do say where each
// character stands (a step is a fixed width of the scaled line), but only to within a
// step, about a third of a letter, while a space is about a third of a letter wide.
// So the gaps are measured in the line's ink instead (the runs of empty columns), and
// the characters' steps say which two characters each gap lies between. A gap much
// wider than the line's gaps between letters, and wide against the height of its
// ink, is a space. Between two Chinese characters only a gap of half the ink's height
// is (a menu's "设置  网络"): Chinese is written without spaces.
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_WORD_SPACES_H_
#define SORVANEL_ENGINE_INTERNAL_WORD_SPACES_H_

#include <string>

#include "engine/internal/line_reading.h"

namespace cv {
class Mat;
}  // namespace cv

namespace sorvanel::engine {

// Measures the empty column runs of a line crop scaled to the recogniser's height
// (8-bit RGB, dark text on light or light on dark) into reading->gaps and
// reading->bandHeight. May throw cv::Exception (callers catch).
void MeasureInkGaps(const cv::Mat& scaledCrop, LineReading* reading);

// The reading's characters in order as UTF-8, with the recogniser's own spaces and
// the spaces found in the gaps, none at either end. Neutral result: "" for a reading
// without characters other than spaces.
std::string LineText(const LineReading& reading);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_WORD_SPACES_H_
