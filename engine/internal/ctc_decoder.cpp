#include "engine/internal/ctc_decoder.h"

#include <algorithm>
#include <fstream>
#include <utility>

#include "encoding/utf8.h"

namespace sorvanel::engine {
namespace {

// The first index of the largest of `count` values (no NaN). The maximum is found in
// sixteen independent lanes, which the compiler turns into vector instructions, then
// its first place; std::max_element's one comparison after another took 3 % of a
// page's processor time over the recogniser's 6625 classes per time step.
size_t ArgMax(const float* values, size_t count) {
  constexpr size_t kLanes = 16;
  float lanes[kLanes];
  std::fill(lanes, lanes + kLanes, values[0]);
  size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (size_t k = 0; k < kLanes; ++k)
      lanes[k] = values[i + k] > lanes[k] ? values[i + k] : lanes[k];
  }
  float best = *std::max_element(lanes, lanes + kLanes);
  for (; i < count; ++i) best = std::max(best, values[i]);
  return static_cast<size_t>(std::find(values, values + count, best) - values);
}

}  // namespace

CtcDecoder::CtcDecoder(std::vector<std::string> classes) : classes_(std::move(classes)) {
  for (const std::string& c : classes_) codes_.push_back(DecodeUtf8(c));
}

std::optional<CtcDecoder> CtcDecoder::Load(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = path + ": cannot be read";
    return std::nullopt;
  }
  std::vector<std::string> classes{std::string()};
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    classes.push_back(line);
  }
  classes.emplace_back(" ");
  return CtcDecoder(std::move(classes));
}

std::vector<RecognizedChar> CtcDecoder::Decode(const float* probabilities, size_t steps) const {
  std::vector<RecognizedChar> chars;
  const size_t classCount = classes_.size();
  size_t previous = 0;
  for (size_t t = 0; t < steps; ++t) {
    const float* step = probabilities + t * classCount;
    const size_t best = ArgMax(step, classCount);
    if (best != 0 && best == previous && !chars.empty()) {
      chars.back().lastStep = static_cast<int>(t);
    } else if (best != 0) {
      RecognizedChar c;
      c.utf8 = classes_[best];
      c.code = codes_[best];
      c.score = step[best];
      c.firstStep = c.lastStep = static_cast<int>(t);
      chars.push_back(std::move(c));
    }
    previous = best;
  }
  return chars;
}

}  // namespace sorvanel::engine
