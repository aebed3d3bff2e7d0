#include "engine/internal/line_assembly.h"

#include <algorithm>
#include <cmath>

#include "encoding/utf8.h"

#include "engine/internal/script.h"
#include "engine/internal/word_spaces.h"

namespace sorvanel::engine {
namespace {

// The detector may find a piece of a line twice: once alone and once inside a longer box
// ("1" and "1 root root" in a terminal), or as two boxes that overlap where they meet
// ("... 16:05" and "05 'Budget 2024.ods'"), and each box's reading then holds the shared
// characters. A box is such a piece when it shares at least kSameLineShare of the
// smaller height with a box whose reading is longer, kContainedShare of its length lies
// inside that box, and its text (spaces aside) is part of that box's text.
constexpr float kSameLineShare = 0.5f;
constexpr float kContainedShare = 0.7f;

// The text's code points other than spaces.
std::u32string Squeezed(const std::string& text) {
  std::u32string out;
  for (char32_t c : Utf8ToCodePoints(text)) {
    if (c != U' ') out.push_back(c);
  }
  return out;
}

float Overlap(float a0, float a1, float b0, float b1) {
  return std::min(a1, b1) - std::max(a0, b0);
}

// Whether box i is a piece that box j holds already (see kContainedShare).
bool HeldBy(const PlacedReading& i, const PlacedReading& j) {
  const LineBox &a = i.box, &b = j.box;
  if (Overlap(a.top, a.bottom, b.top, b.bottom) <
      kSameLineShare * std::min(a.bottom - a.top, b.bottom - b.top)) {
    return false;
  }
  if (Overlap(a.left, a.right, b.left, b.right) < kContainedShare * (a.right - a.left))
    return false;
  const std::u32string inner = Squeezed(i.text), outer = Squeezed(j.text);
  return inner.size() < outer.size() && outer.find(inner) != std::u32string::npos;
}

// How many characters (spaces aside) at the start of `right` repeat the end of `left`,
// for two pieces of a row that overlap by `overlap` pixels: the longest such repeat
// whose width, at `charWidth` a character, fits the overlap and one character more.
size_t RepeatedStart(const std::u32string& left, const std::u32string& right, float overlap,
                     float charWidth) {
  for (size_t k = std::min(left.size(), right.size()); k > 0; --k) {
    if (static_cast<float>(k) * charWidth > overlap + charWidth) continue;
    if (left.compare(left.size() - k, k, right, 0, k) == 0) return k;
  }
  return 0;
}

// The reading `p` without its first `count` characters other than spaces, and the spaces
// after them.
void DropStart(PlacedReading* p, size_t count) {
  std::string text;
  bool dropping = true;
  for (char32_t c : Utf8ToCodePoints(p->text)) {
    if (dropping && (count > 0 || c == U' ')) {
      if (c != U' ') --count;
      continue;
    }
    dropping = false;
    AppendUtf8(c, text);
  }
  p->text = text;
  if (!text.empty()) p->first = Utf8ToCodePoints(text).front();
}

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
  const std::u32string codes = Utf8ToCodePoints(p.text);
  if (!codes.empty()) {
    p.first = codes.front();
    p.last = codes.back();
  }
  p.box = box;
  return p;
}

std::vector<PlacedReading> WithoutRepeats(const std::vector<PlacedReading>& placed) {
  std::vector<PlacedReading> kept;
  for (size_t i = 0; i < placed.size(); ++i) {
    bool held = false;
    for (size_t j = 0; j < placed.size() && !held; ++j)
      held = j != i && HeldBy(placed[i], placed[j]);
    if (!held) kept.push_back(placed[i]);
  }
  return kept;
}

std::vector<RecognizedLine> AssembleLines(const std::vector<PlacedReading>& pieces,
                                          const std::vector<Divider>& dividers) {
  const std::vector<PlacedReading> placed = WithoutRepeats(pieces);
  std::vector<LineBox> boxes;
  for (const PlacedReading& p : placed) boxes.push_back(p.box);
  std::vector<RecognizedLine> lines;
  for (const OrderedLine& row : OrderLines(boxes, dividers)) {
    RecognizedLine line;
    std::vector<float> scores;
    LineBox hull = placed[row.boxes.front()].box;
    char32_t last = 0;
    for (size_t k = 0; k < row.boxes.size(); ++k) {
      PlacedReading p = placed[row.boxes[k]];
      if (k > 0) {
        const PlacedReading& left = placed[row.boxes[k - 1]];
        const float overlap = left.box.right - p.box.left;
        const std::u32string right = Squeezed(p.text);
        if (overlap > 0 && !right.empty()) {
          const float charWidth = (p.box.right - p.box.left) / static_cast<float>(right.size());
          const size_t repeated = RepeatedStart(Squeezed(left.text), right, overlap, charWidth);
          if (repeated == right.size()) continue;  // nothing of its own
          DropStart(&p, repeated);
        }
        line.text += JoinText(row.separations[k - 1], last, p.first);
      }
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
