// Test support for the engine's tests: pictures rendered at test time and the
// measures that compare a reading with the text rendered. Pure functions apart from
// the files and processes they make; safe on any thread.
#ifndef SORVANEL_TESTS_SERVER_ENGINE_TEST_SUPPORT_H_
#define SORVANEL_TESTS_SERVER_ENGINE_TEST_SUPPORT_H_

#include <filesystem>
#include <string>
#include <vector>

#include "server/ocr_engine.h"

namespace sorvanel::engine_test {

// Runs a program (found on PATH) with its arguments; true when it exits with 0.
bool Run(const std::vector<std::string>& args);

// Renders `text` (lines separated by "\n") with pango-view in `font` with a 10-pixel
// margin into <dir>/<name>.png, with extra pango-view options (colours) in `options`.
// The picture's path; empty when pango-view fails.
std::filesystem::path Render(const std::filesystem::path& dir, const std::string& name,
                             const std::string& font, const std::string& text,
                             const std::vector<std::string>& options = {});

std::string ReadBytes(const std::filesystem::path& path);
// Writes `bytes` to `path`, replacing it; whether it worked.
bool WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// The lines' texts joined by "\n".
std::string EngineText(const std::vector<server::RecognizedLine>& lines);

// The text with each run of white space inside a line made one space, lines trimmed
// and empty lines dropped: a rendered "File  Edit" is read as "File Edit".
std::string Normalized(const std::string& text);

// Levenshtein distance over Unicode code points divided by the expected text's length
// in code points (1 for an empty expectation and a non-empty reading).
double CharacterErrorRate(const std::string& expected, const std::string& read);

// Spaces put wrongly: the characters other than spaces are aligned (Levenshtein), and
// each boundary between two characters that both texts hold in a row counts when a
// space stands at it in one text and not in the other.
int SpaceErrors(const std::string& expected, const std::string& read);

}  // namespace sorvanel::engine_test

#endif  // SORVANEL_TESTS_SERVER_ENGINE_TEST_SUPPORT_H_
