#include "engine/internal/line_assembly.h"

#include <algorithm>
#include <cmath>

#include "engine/internal/script.h"
#include "engine/internal/word_spaces.h"

namespace sorvanel::engine {
namespace {

// The mean, variance and minimum of the scores into `line`. REQUIRES: scores not empty.
void SetScores(const std::vector<float>& scores, RecognizedLine* line) {
  double sum = 0, squares = 0;
  float low = scores.front();
  for (float s : scores) {
    sum += s;
    squares += static_cast<double>(s) * s;
    low = std::min(low, s);
  }
  line->average = sum / scores.size();
  line->variance = std::max(0.0, squares / scores.size() - line->average * line->average);
  line->min = low;
}

LineBox Union(const LineBox& a, const LineBox& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

}  // namespace

std::string JoinText(Separation separation, char32_t leftLast, char32_t rightFirst) {
  switch (separation) {
    case Separation::kCellGap:
      return "  ";
    case Separation::kWordGap:
      return " ";
    case Separation::kTouching:
      break;
  }
  return IsCjk(leftLast) || IsCjk(rightFirst) ? std::string() : std::string(" ");
}

double MeanScore(const LineReading& reading) {
  if (reading.chars.empty()) return 0;
  double sum = 0;
  for (const RecognizedChar& c : reading.chars) sum += c.score;
  return sum / reading.chars.size();
}

PlacedReading PlaceReading(const LineReading& reading, const LineBox& box) {
  PlacedReading p;
  for (const RecognizedChar& c : reading.chars) p.scores.push_back(c.score);
  p.text = LineText(reading);
  p.first = reading.chars.front().code;
  p.last = reading.chars.back().code;
  p.box = box;
  return p;
}

std::vector<RecognizedLine> AssembleLines(const std::vector<PlacedReading>& placed) {
  std::vector<LineBox> boxes;
  for (const PlacedReading& p : placed) boxes.push_back(p.box);
  std::vector<RecognizedLine> lines;
  for (const OrderedLine& row : OrderLines(boxes)) {
    RecognizedLine line;
    std::vector<float> scores;
    LineBox hull = placed[row.boxes.front()].box;
    char32_t last = 0;
    for (size_t k = 0; k < row.boxes.size(); ++k) {
      const PlacedReading& p = placed[row.boxes[k]];
      if (k > 0) line.text += JoinText(row.separations[k - 1], last, p.first);
      line.text += p.text;
      last = p.last;
      scores.insert(scores.end(), p.scores.begin(), p.scores.end());
      hull = Union(hull, p.box);
    }
    SetScores(scores, &line);
    line.left = static_cast<int>(std::floor(hull.left));
    line.top = static_cast<int>(std::floor(hull.top));
    line.right = static_cast<int>(std::ceil(hull.right));
    line.bottom = static_cast<int>(std::ceil(hull.bottom));
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace sorvanel::engine
