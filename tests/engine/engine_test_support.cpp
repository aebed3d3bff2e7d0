/*
 * Measures for comparing an engine's reading with the text that was rendered. EngineText joins the
 * recognised lines, and Normalized collapses white space so that layout differences drop out.
 * CharacterErrorRate and SpaceErrors both rest on one Levenshtein table over code points;
 * SpaceErrors also walks back through that table to pair up equal characters. OrderFreeErrorRate
 * ignores order and compares multisets of UTF-8 sequences instead. No state is shared between
 * calls.
 */
#include "tests/engine/engine_test_support.h"

#include "encoding/utf8.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

namespace sorvanel::engine_test {
namespace {

// The Levenshtein table of a and b: d[i][j] is the distance of their prefixes.
std::vector<std::vector<int>> DistanceTable(const std::u32string& a, const std::u32string& b) {
  // The table is (|a|+1) by (|b|+1), and row 0 and column 0 hold the distances to an empty prefix;
  // for "ab" against "b", d[2][1] is 1.
  std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
    }
  }
  return d;
}

// The characters other than spaces, and the indices (into those) of the characters
// that a space follows on the same line.
std::pair<std::u32string, std::set<size_t>> SplitSpaces(const std::string& text) {
  std::u32string chars;
  std::set<size_t> spaceAfter;
  for (char32_t c : Utf8ToCodePoints(text)) {
    if (c == U' ') {
      // A space at the start or right after a line break marks no boundary, and a run of spaces
      // inserts the same index once: "a  b" gives "ab" and {0}.
      if (!chars.empty() && chars.back() != U'\n') spaceAfter.insert(chars.size() - 1);
    } else {
      chars.push_back(c);
    }
  }
  return {chars, spaceAfter};
}

}  // namespace

std::string EngineText(const std::vector<engine::RecognizedLine>& lines) {
  std::string text;
  for (const engine::RecognizedLine& line : lines) text += (text.empty() ? "" : "\n") + line.text;
  return text;
}

std::string Normalized(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string joined;
    for (std::string word; words >> word;) joined += (joined.empty() ? "" : " ") + word;
    if (!joined.empty()) out += (out.empty() ? "" : "\n") + joined;
  }
  return out;
}

double CharacterErrorRate(const std::string& expected, const std::string& read) {
  const std::u32string a = Utf8ToCodePoints(expected), b = Utf8ToCodePoints(read);
  // This guards the division below, since an empty expectation has no length to divide by.
  if (a.empty()) return b.empty() ? 0 : 1;
  return static_cast<double>(DistanceTable(a, b)[a.size()][b.size()]) / a.size();
}

int SpaceErrors(const std::string& expected, const std::string& read) {
  const auto [a, aSpaces] = SplitSpaces(expected);
  const auto [b, bSpaces] = SplitSpaces(read);
  const std::vector<std::vector<int>> d = DistanceTable(a, b);
  // The pairs of equal characters on one optimal alignment, from the end.
  std::vector<std::pair<size_t, size_t>> matched;
  // The walk prefers the diagonal, so the pairs lie on one optimal alignment; substitutions move
  // diagonally but are not recorded.
  for (size_t i = a.size(), j = b.size(); i > 0 && j > 0;) {
    if (d[i][j] == d[i - 1][j - 1] + (a[i - 1] != b[j - 1])) {
      if (a[i - 1] == b[j - 1]) matched.emplace_back(i - 1, j - 1);
      --i;
      --j;
    } else if (d[i][j] == d[i - 1][j] + 1) {
      --i;
    } else {
      --j;
    }
  }
  std::reverse(matched.begin(), matched.end());
  int errors = 0;
  for (size_t k = 1; k < matched.size(); ++k) {
    const auto [i, j] = matched[k - 1];
    const auto [i2, j2] = matched[k];
    // Only adjacent pairs that follow each other in both texts and touch no line break are
    // compared; "ab" against "a b" matches (0,0),(1,1) and counts 1.
    if (i2 != i + 1 || j2 != j + 1 || a[i] == U'\n' || a[i2] == U'\n') continue;
    errors += aSpaces.count(i) != bSpaces.count(j);
  }
  return errors;
}

double OrderFreeErrorRate(const std::string& expected, const std::string& read) {
  auto characters = [](const std::string& text) {
    std::multiset<std::string> chars;
    for (size_t i = 0; i < text.size();) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // The byte count comes from the lead byte, and any byte below 0xC0 counts as one.
      const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != '\f')
        chars.insert(text.substr(i, n));
      i += n;
    }
    return chars;
  };
  const std::multiset<std::string> a = characters(expected), b = characters(read);
  std::vector<std::string> missing, extra;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(extra));
  if (a.empty()) return b.empty() ? 0 : 1;
  // Taking the larger count makes a substitution count once: "ab" against "ac" gives 1/2.
  return static_cast<double>(std::max(missing.size(), extra.size())) / a.size();
}

}  // namespace sorvanel::engine_test
