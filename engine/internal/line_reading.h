// INTERNAL to engine/: what the recogniser read on one line, character by character,
// with where each character stands along the line and the gaps in the line's ink: the
// recogniser makes it, word spaces and line assembly read it. Apart from both so that
// neither includes the other, and free of OpenCV, so that code which only handles
// readings (the engine's tests) builds without its headers.
//
// Plain values; safe to copy between threads.
#ifndef SORVANEL_ENGINE_INTERNAL_LINE_READING_H_
#define SORVANEL_ENGINE_INTERNAL_LINE_READING_H_

#include <string>
#include <vector>

namespace sorvanel::engine {

struct RecognizedChar {
  std::string utf8;
  char32_t code = 0;
  float score = 0;    // the class's probability at the run's first step
  int firstStep = 0;  // the run of time steps that emitted it, both ends included
  int lastStep = 0;
};

// A run of columns without ink in the middle band of the scaled line: the room between
// two characters or words, in pixels of the crop scaled at its own proportions.
struct InkGap {
  int start = 0;  // first empty column
  int end = 0;    // one past the last
};

struct LineReading {
  std::vector<RecognizedChar> chars;
  // Pixels of the crop scaled to the model's height at its own proportions per time
  // step (the model reads it narrower), and that height.
  double pixelsPerStep = 0;
  int height = 0;
  // The empty runs between the first and the last inked column, left to right, and
  // the height of the band they were measured in.
  std::vector<InkGap> gaps;
  int bandHeight = 0;
};

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_LINE_READING_H_
