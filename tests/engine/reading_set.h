// Test support: the reading set, pictures of what users read with the engine (file
// lists, settings forms, menus, price tables, invoices, columns of prose, printed
// pages, code, headings), Chinese and English, each with its truth in reading order.
// Rendered at run time (rsvg-convert, pango-view and Debian's fonts: Cantarell, Noto
// Sans/Serif CJK, Liberation, DejaVu, WenQuanYi Micro Hei) into a folder of the
// caller's.
//
// The classes:
//   ui       window screenshots: a file list with a sidebar, an older file manager's
//            side pane beside a list of the same row pitch, a settings form, menus
//            with shortcuts, a dialog with a tab bar and labelled values, a terminal's
//            long listing, a property sheet ruled between labels and values
//   table    a restaurant's price list, an order table, tables with wrapped cells,
//            an invoice
//   prose    two columns of running text, English and Chinese: read column by column
//   page     document pages: two columns with a table in one, a 1080 x 4000 web page
//            capture in small print, a manual page, a Chinese notice
//   code     a Python session and a C++ listing (`__init__`, `>>>`, `...`, `::`, `||`,
//            `->`)
//   heading  headings of two lines set so tightly that their boxes touch
//
// Safe on any thread for separate folders.
#ifndef SORVANEL_TESTS_ENGINE_READING_SET_H_
#define SORVANEL_TESTS_ENGINE_READING_SET_H_

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/reading_scene.h"

namespace sorvanel::reading_test {

struct SetPicture {
  std::string name;
  std::string kind;            // the class: "ui", "table", "prose", "page", "code", "heading"
  std::filesystem::path path;  // the PNG
  std::string truth;           // one line per visual row, cells separated by two spaces
};

// Renders the set into `dir` (which must exist), in the order of the classes above.
// Neutral result: no pictures, and *error names the picture that did not render.
std::vector<SetPicture> RenderReadingSet(const std::filesystem::path& dir, std::string* error);

// The scenes of each class, drawn into `dir` (paragraphs already rendered there).
struct KindScene {
  std::string kind;
  Scene scene;
};
std::vector<KindScene> UiScenes(const std::filesystem::path& dir);
std::vector<KindScene> TableScenes(const std::filesystem::path& dir);
std::vector<KindScene> ProseScenes(const std::filesystem::path& dir);
std::vector<KindScene> PageScenes(const std::filesystem::path& dir);
std::vector<KindScene> CodeScenes(const std::filesystem::path& dir);

}  // namespace sorvanel::reading_test

#endif  // SORVANEL_TESTS_ENGINE_READING_SET_H_
