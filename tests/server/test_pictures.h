// Test support: pictures made at test time. Text rendered by pango-view (the engine's
// tests use it too), and PNG files built byte by byte: a whole small one, and a header
// alone that claims any size (a "decompression bomb" that the service must refuse
// before decoding). Pure functions apart from the files they write; safe on any thread.
#ifndef SORVANEL_TESTS_SERVER_TEST_PICTURES_H_
#define SORVANEL_TESTS_SERVER_TEST_PICTURES_H_

#include <string>

namespace sorvanel::test {

// Renders `text` (lines separated by "\n") in DejaVu Sans at `points` into the PNG file
// `path`. False when pango-view fails.
bool RenderText(const std::string& text, const std::string& path, int points = 20);

// A valid PNG of a white RGB picture of that size.
std::string PngBytes(int width, int height);

// The PNG signature, an IHDR chunk stating that size (8-bit RGB) and IEND: a header
// that reads, a picture that does not decode.
std::string PngHeaderBytes(int width, int height);

}  // namespace sorvanel::test

#endif  // SORVANEL_TESTS_SERVER_TEST_PICTURES_H_
