#include "tests/engine/reading_scores.h"

#include <algorithm>
#include <vector>

#include "encoding/utf8.h"

namespace sorvanel::reading_test {
namespace {

bool IsWhiteSpace(char32_t c) {
  return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// The characters of UTF-8 `text` other than white space; a byte that starts no valid
// sequence counts as one character (the replacement character).
std::u32string Characters(const std::string& text) {
  std::u32string out;
  for (char32_t c : Utf8ToCodePoints(text)) {
    if (!IsWhiteSpace(c)) out.push_back(c);
  }
  return out;
}

// Levenshtein distance in two rows: a long page's texts hold ten thousand characters
// and more, too many for the whole table.
long Distance(const std::u32string& a, const std::u32string& b) {
  std::vector<long> previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = static_cast<long>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = static_cast<long>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      current[j] = std::min(
          {previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0)});
    }
    std::swap(previous, current);
  }
  return previous[b.size()];
}

// Substitutions turn an extra character into a missing one, so the edits between two
// multisets are the larger of the two differences.
long MultisetDistance(std::u32string a, std::u32string b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  long common = 0;
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i] == b[j]) {
      ++common;
      ++i;
      ++j;
    } else if (a[i] < b[j]) {
      ++i;
    } else {
      ++j;
    }
  }
  return static_cast<long>(std::max(a.size(), b.size())) - common;
}

double Rate(long errors, long length) {
  if (length == 0) return errors == 0 ? 0 : static_cast<double>(errors);
  return static_cast<double>(errors) / static_cast<double>(length);
}

}  // namespace

Errors& Errors::operator+=(const Errors& other) {
  ordered += other.ordered;
  unordered += other.unordered;
  length += other.length;
  return *this;
}

double Errors::OrderedRate() const { return Rate(ordered, length); }
double Errors::UnorderedRate() const { return Rate(unordered, length); }

Errors Score(const std::string& truth, const std::string& read) {
  const std::u32string a = Characters(truth), b = Characters(read);
  return {Distance(a, b), MultisetDistance(a, b), static_cast<long>(a.size())};
}

}  // namespace sorvanel::reading_test
