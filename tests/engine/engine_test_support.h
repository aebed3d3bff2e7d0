// Test support for the engine's tests: the measures that compare a reading with the
// text rendered (pictures are made with tests/picture/test_pictures.h). Pure functions apart from
// the files and processes they make; safe on any thread.
#ifndef SORVANEL_TESTS_ENGINE_ENGINE_TEST_SUPPORT_H_
#define SORVANEL_TESTS_ENGINE_ENGINE_TEST_SUPPORT_H_

#include <string>
#include <vector>

#include "engine/ocr_engine.h"

namespace sorvanel::engine_test {

// The lines' texts joined by "\n".
std::string EngineText(const std::vector<engine::RecognizedLine>& lines);

// The text with each run of white space inside a line made one space, lines trimmed
// and empty lines dropped: a rendered "File  Edit" is read as "File Edit".
std::string Normalized(const std::string& text);

// Levenshtein distance over Unicode code points divided by the expected text's length
// in code points (1 for an empty expectation and a non-empty reading).
double CharacterErrorRate(const std::string& expected, const std::string& read);

// The share of characters wrong regardless of order: the texts' characters (UTF-8,
// blanks left out) as multisets, the larger of the missing and the extra counts over
// the expected count; 0 for an empty expected text read empty.
double OrderFreeErrorRate(const std::string& expected, const std::string& read);

// Spaces put wrongly: the characters other than spaces are aligned (Levenshtein), and
// each boundary between two characters that both texts hold in a row counts when a
// space stands at it in one text and not in the other.
int SpaceErrors(const std::string& expected, const std::string& read);

}  // namespace sorvanel::engine_test

#endif  // SORVANEL_TESTS_ENGINE_ENGINE_TEST_SUPPORT_H_
