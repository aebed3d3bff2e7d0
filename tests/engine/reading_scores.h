// Test support: how far a reading is from the text of a picture, in two measures that
// tell order and recognition apart, and their sums per class of pictures.
//
// Both measures ignore white space entirely (spaces, tabs, line breaks, the ideographic
// space), so that neither the line breaks of running text nor the spaces between cells
// count: only the characters and their order do.
//   ordered:   Levenshtein distance over code points, divided by the truth's length;
//              a row read column by column costs as much as its characters misplaced.
//   unordered: the characters as multisets: max(missing, extra) over the truth's
//              length; the same reading in any order scores 0.
// Pure functions and a plain value type; safe on any thread.
#ifndef SORVANEL_TESTS_ENGINE_READING_SCORES_H_
#define SORVANEL_TESTS_ENGINE_READING_SCORES_H_

#include <map>
#include <string>

namespace sorvanel::reading_test {

// Character errors of `read` against `truth`, and the truth's length, both counted in
// code points other than white space. A byte of malformed UTF-8 counts as a character.
struct Errors {
  long ordered = 0;
  long unordered = 0;
  long length = 0;

  Errors& operator+=(const Errors& other);
  // The rates, in [0, inf): errors over length (0 when both are empty, 1 per
  // character read when the truth is empty).
  double OrderedRate() const;
  double UnorderedRate() const;
};

// Both measures of `read` against `truth` (UTF-8).
Errors Score(const std::string& truth, const std::string& read);

// Sums of Errors per class name; "all" is kept by the caller as another entry.
using ClassErrors = std::map<std::string, Errors>;

}  // namespace sorvanel::reading_test

#endif  // SORVANEL_TESTS_ENGINE_READING_SCORES_H_
