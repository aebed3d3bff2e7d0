#include "engine/internal/word_spaces.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "encoding/utf8.h"

#include "engine/internal/ink_rows.h"
#include "engine/internal/script.h"

namespace sorvanel::engine {
namespace {

// A gap between Latin characters is a space when it is at least this fraction of the
// height of the line's ink (ascender to descender). Measured on 740 pairs of DejaVu
// Sans, Serif and Condensed and WenQuanYi Micro Hei at 13 to 21 pixels: gaps between
// letters reach 0.20 of the height ("g.", "li"), spaces start at 0.226 ("after five",
// where the r and the f overhang into the space).
constexpr double kSpaceBandFraction = 0.21;
// ... and at least this many times the line's usual gap between letters (its
// kLetterGapPercentile-th percentile, once the line has kMinPairsForLetterGap pairs):
// a line without ascenders or descenders has a low band, against which ordinary
// letter gaps would look wide. The percentile is low so that a line of short words,
// where spaces are many, still measures its letters.
constexpr double kLetterGapFactor = 3.0;
constexpr size_t kLetterGapPercentile = 30;
constexpr size_t kMinPairsForLetterGap = 3;
// Between two digits: digits are as wide as each other in most fonts, and the narrow
// ones ("1") stand in wide margins (measured up to 0.24 of the height in "12").
constexpr double kDigitSpaceBandFraction = 0.32;
// Between a Chinese character and a Latin one, where Chinese typesetting often puts a
// space: the characters' own margins leave gaps up to 0.24 of the height ("月5"),
// typed spaces measured from 0.31 ("号 A", WenQuanYi Micro Hei).
constexpr double kCjkSpaceBandFraction = 0.28;
// Between two Chinese characters, only a wide gap is a typed space (menus and labels:
// "设置  网络"): the characters' own gaps in running text measure up to 0.28 of the
// height, typed single spaces 0.31 to 0.47 and double ones 0.62 to 0.66 (WenQuanYi Micro
// Hei, 13 to 21 pixels). A single space is left out: too close to running text.
constexpr double kCjkPairSpaceBandFraction = 0.5;

// Next to a mark (punctuation or a symbol, not a letter or digit), a gap is a space only
// when it is at least kMarkSpaceFactor times the line's usual space between words (its
// median between letters and digits), or, on a line without such spaces, at least
// kMarkSpaceBandFraction of the ink's height. Marks stand in wide margins of their own,
// widest in monospaced code: "::", "||", "->" and "()" show gaps of 0.3 to 0.45 of the
// height there, as wide as a space in proportional text, while a space in code is a
// whole character more (0.8 and up); a space of proportional text next to a mark
// ("said: “Yes”") measures about as much as one between words.
constexpr double kMarkSpaceFactor = 0.8;
constexpr double kMarkSpaceBandFraction = 0.55;

bool IsWordChar(char32_t c) { return c > 0x20 && c < 0x2000 && !IsCjk(c); }
bool IsMark(char32_t c) {
  if (c < 0x80) {
    return c > 0x20 &&
           !((c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'));
  }
  return (c >= 0xA1 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2010 && c <= 0x205E);
}
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
// Full-width punctuation carries its own room (the colon of "电话：" stands in a
// square); no space goes next to it.
bool IsCjkPunctuation(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF0F) ||
         (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
         (c >= 0xFF5B && c <= 0xFF65);
}

// The full-width signs of the recogniser's dictionary with a Latin twin outside ASCII
// (in Latin-1, so two bytes of UTF-8): cent, pound, yen.
struct SignTwin {
  char32_t fullWidth;
  char32_t latin;
};
constexpr SignTwin kSignTwins[] = {{0xFFE0, 0xA2}, {0xFFE1, 0xA3}, {0xFFE5, 0xA5}};

// The recogniser, trained mostly on Chinese, often reads the punctuation of Latin text
// in its full-width forms ("argc，argv）", "total ￥12"): between characters that are
// not Chinese, such a form becomes its Latin twin.
std::vector<RecognizedChar> LatinPunctuation(std::vector<RecognizedChar> chars) {
  constexpr char32_t kFullWidthFirst = 0xFF01, kFullWidthLast = 0xFF5E, kFullWidthOffset = 0xFEE0;
  auto twinOf = [](char32_t c) -> const SignTwin* {
    for (const SignTwin& twin : kSignTwins) {
      if (twin.fullWidth == c) return &twin;
    }
    return nullptr;
  };
  auto isFullWidth = [&](char32_t c) {
    return (c >= kFullWidthFirst && c <= kFullWidthLast) || twinOf(c);
  };
  // Whether the nearest character before (step -1) or after (+1) that is not a space
  // is Chinese script other than a full-width form.
  auto neighbourIsCjk = [&](size_t i, std::ptrdiff_t step) {
    for (std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + step;
         j >= 0 && j < static_cast<std::ptrdiff_t>(chars.size()); j += step) {
      const char32_t c = chars[static_cast<size_t>(j)].code;
      if (c != U' ') return IsCjk(c) && !isFullWidth(c);
    }
    return false;
  };
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i].code;
    if (!isFullWidth(c) || neighbourIsCjk(i, -1) || neighbourIsCjk(i, 1)) continue;
    if (const SignTwin* twin = twinOf(c)) {
      chars[i].code = twin->latin;
      chars[i].utf8.clear();
      AppendUtf8(twin->latin, chars[i].utf8);
    } else {
      chars[i].code = c - kFullWidthOffset;
      chars[i].utf8 = std::string(1, static_cast<char>(chars[i].code));
    }
  }
  return chars;
}

}  // namespace

void MeasureInkGaps(const cv::Mat& scaledCrop, LineReading* reading) {
  const cv::Mat ink = CropInk(scaledCrop);
  const std::vector<int> rowInk = InkPerRow(ink);
  // The band is the run of inked rows that holds the most ink: the letters. The row
  // with the most ink can lie in another run, an underline or the underscores of
  // "__init__" below the letters, whose band of three rows would show the gaps
  // between underscores as spaces ("_in it").
  int top = 0, bottom = 0, most = 0;
  for (int y = 0; y < ink.rows;) {
    if (rowInk[y] == 0) {
      ++y;
      continue;
    }
    const int start = y;
    int sum = 0;
    for (; y < ink.rows && rowInk[y] > 0; ++y) sum += rowInk[y];
    if (sum > most) {
      most = sum;
      top = start;
      bottom = y;
    }
  }
  if (most == 0) return;
  reading->bandHeight = bottom - top;
  cv::Mat columns;
  cv::reduce(ink.rowRange(top, bottom), columns, 0, cv::REDUCE_SUM, CV_32S);
  const int* col = columns.ptr<int>(0);
  int first = 0, last = ink.cols - 1;
  while (first < ink.cols && col[first] == 0) ++first;
  while (last > first && col[last] == 0) --last;
  for (int x = first; x <= last;) {
    if (col[x] != 0) {
      ++x;
      continue;
    }
    const int start = x;
    while (x <= last && col[x] == 0) ++x;
    reading->gaps.push_back({start, x});
  }
}

std::string LineText(const LineReading& reading) {
  const std::vector<RecognizedChar> chars = LatinPunctuation(reading.chars);
  // The widest gap between each character and the one before it (-1 for the first, and
  // for pairs that full-width punctuation or a space of the recogniser's own separates).
  std::vector<int> gapBefore(chars.size(), -1);
  std::vector<int> latinGaps;
  for (size_t i = 1; i < chars.size(); ++i) {
    const char32_t a = chars[i - 1].code, b = chars[i].code;
    if (a == U' ' || b == U' ') continue;
    if (IsCjkPunctuation(a) || IsCjkPunctuation(b)) continue;
    const double left =
        (chars[i - 1].firstStep + chars[i - 1].lastStep + 1) / 2.0 * reading.pixelsPerStep;
    const double right = (chars[i].firstStep + chars[i].lastStep + 1) / 2.0 * reading.pixelsPerStep;
    int widest = 0;
    for (const InkGap& gap : reading.gaps) {
      const double middle = (gap.start + gap.end) / 2.0;
      if (middle > left && middle < right) widest = std::max(widest, gap.end - gap.start);
    }
    gapBefore[i] = widest;
    // A pair without a gap between its centres says nothing of the line's letter
    // spacing: its letters touch, or one was emitted a step off its middle (a step is a
    // third of a letter).
    if (IsWordChar(a) && IsWordChar(b) && widest > 0) latinGaps.push_back(widest);
  }
  int letterGap = 0;
  if (latinGaps.size() >= kMinPairsForLetterGap) {
    const size_t at = latinGaps.size() * kLetterGapPercentile / 100;
    std::nth_element(latinGaps.begin(), latinGaps.begin() + at, latinGaps.end());
    letterGap = latinGaps[at];
  }
  // Spaces by the gaps' width against the ink's height and the letter spacing; then,
  // next to marks, only those as wide as the line's spaces between words.
  std::vector<bool> spaceBefore(chars.size(), false);
  std::vector<int> wordSpaces;
  for (size_t i = 1; i < chars.size(); ++i) {
    if (gapBefore[i] < 0) continue;
    const char32_t a = chars[i - 1].code, b = chars[i].code;
    const bool cjkPair = IsCjk(a) && IsCjk(b);
    const bool cjkSide = IsCjk(a) || IsCjk(b);
    const bool digits = IsDigit(a) && IsDigit(b);
    const double bandFraction = cjkPair   ? kCjkPairSpaceBandFraction
                                : cjkSide ? kCjkSpaceBandFraction
                                : digits  ? kDigitSpaceBandFraction
                                          : kSpaceBandFraction;
    spaceBefore[i] = gapBefore[i] >= bandFraction * reading.bandHeight &&
                     gapBefore[i] >= kLetterGapFactor * letterGap;
    if (spaceBefore[i] && !cjkSide && !IsMark(a) && !IsMark(b)) wordSpaces.push_back(gapBefore[i]);
  }
  double markSpace = kMarkSpaceBandFraction * reading.bandHeight;
  if (!wordSpaces.empty()) {
    std::nth_element(wordSpaces.begin(), wordSpaces.begin() + wordSpaces.size() / 2,
                     wordSpaces.end());
    markSpace = kMarkSpaceFactor * wordSpaces[wordSpaces.size() / 2];
  }
  std::string text;
  for (size_t i = 0; i < chars.size(); ++i) {
    // The recogniser may give a wide gap two spaces of its own: one stays. Its spaces
    // at either end are the crop's margin, not the line's text (" NAME" read from a
    // man page's heading).
    if (chars[i].code == U' ' && (text.empty() || text.back() == ' ')) continue;
    const bool mark = i > 0 && (IsMark(chars[i - 1].code) || IsMark(chars[i].code)) &&
                      !IsCjk(chars[i - 1].code) && !IsCjk(chars[i].code);
    if (spaceBefore[i] && (!mark || gapBefore[i] >= markSpace)) text += ' ';
    text += chars[i].utf8;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace sorvanel::engine
