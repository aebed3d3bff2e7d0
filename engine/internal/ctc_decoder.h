// INTERNAL to engine/: the recogniser's post-processing. The model gives, for each
// time step along a line, a probability for every class: the blank, the characters of
// its dictionary, and the space. Greedy CTC decoding keeps each step's most probable
// class, drops blanks and the repeats of a run, and remembers which steps each
// character came from, so that the gaps between words can be placed afterwards.
//
// A loaded decoder is only read: safe on any thread, concurrently.
#ifndef SORVANEL_ENGINE_INTERNAL_CTC_DECODER_H_
#define SORVANEL_ENGINE_INTERNAL_CTC_DECODER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/internal/line_reading.h"

namespace sorvanel::engine {

class CtcDecoder {
 public:
  // The classes of the dictionary file at `path` (one character a line, UTF-8): blank,
  // its characters, then space. Neutral result: std::nullopt with a message naming the
  // file in *error when it cannot be read.
  [[nodiscard]] static std::optional<CtcDecoder> Load(const std::string& path, std::string* error);

  // Blank, the dictionary's characters and space.
  size_t ClassCount() const { return classes_.size(); }

  // The characters of one line. REQUIRES: probabilities holds steps * ClassCount()
  // floats, step by step.
  std::vector<RecognizedChar> Decode(const float* probabilities, size_t steps) const;

 private:
  explicit CtcDecoder(std::vector<std::string> classes);

  std::vector<std::string> classes_;  // UTF-8; classes_[0] is the blank
  std::vector<char32_t> codes_;
};

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_CTC_DECODER_H_
