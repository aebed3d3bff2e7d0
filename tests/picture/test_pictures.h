// Test support: pictures made at test time, for the picture, engine and service tests.
// Text rendered by pango-view, and PNG files built byte by byte: a whole small one, and
// a header alone that claims any size (a "decompression bomb" that must be refused
// before decoding). Pure functions apart from the files and processes they make; safe
// on any thread.
#ifndef SORVANEL_TESTS_PICTURE_TEST_PICTURES_H_
#define SORVANEL_TESTS_PICTURE_TEST_PICTURES_H_

#include <filesystem>
#include <string>
#include <vector>

namespace sorvanel::test {

// Runs a program (found on PATH) with its arguments; true when it exits with 0.
bool Run(const std::vector<std::string>& args);

// Renders `text` (lines separated by "\n") with pango-view in `font` with a 10-pixel
// margin into <dir>/<name>.png, with extra pango-view options (colours) in `options`.
// The picture's path; empty when pango-view fails.
std::filesystem::path Render(const std::filesystem::path& dir, const std::string& name,
                             const std::string& font, const std::string& text,
                             const std::vector<std::string>& options = {});

// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
// Writes `bytes` to `path`, replacing it; whether it worked.
bool WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// Renders `text` (lines separated by "\n") in DejaVu Sans at `points` into the PNG file
// `path`. False when pango-view fails.
bool RenderText(const std::string& text, const std::string& path, int points = 20);

// A valid PNG of a white RGB picture of that size.
std::string PngBytes(int width, int height);

// The PNG signature, an IHDR chunk stating that size (8-bit RGB) and IEND: a header
// that reads, a picture that does not decode.
std::string PngHeaderBytes(int width, int height);

}  // namespace sorvanel::test

#endif  // SORVANEL_TESTS_PICTURE_TEST_PICTURES_H_
