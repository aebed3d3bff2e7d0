#include "server/word_spaces.h"

#include <algorithm>
#include <vector>

#include "server/reading_order.h"

namespace sorvanel::server {
namespace {

// A gap is a space when the distance between the two characters' steps exceeds the
// line's median character pitch by this factor.
constexpr double kSpacePitchFactor = 1.6;

bool IsWordChar(char32_t c) { return c > 0x20 && c < 0x2000 && !IsCjk(c); }

}  // namespace

std::string LineText(const LineReading& reading) {
  const std::vector<RecognizedChar>& chars = reading.chars;
  std::vector<int> pitches;
  for (size_t i = 1; i < chars.size(); ++i) {
    if (IsWordChar(chars[i - 1].code) && IsWordChar(chars[i].code)) {
      pitches.push_back(chars[i].firstStep - chars[i - 1].firstStep);
    }
  }
  double pitch = 0;
  if (!pitches.empty()) {
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    pitch = pitches[pitches.size() / 2];
  }
  std::string text;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (i > 0 && pitch > 0 && IsWordChar(chars[i - 1].code) && IsWordChar(chars[i].code) &&
        chars[i].firstStep - chars[i - 1].firstStep > kSpacePitchFactor * pitch) {
      text += ' ';
    }
    text += chars[i].utf8;
  }
  return text;
}

}  // namespace sorvanel::server
