// The reading set's code: a Python session in a dark terminal and a C++ listing with
// line numbers in a light editor, whose marks (`__init__`, `>>>`, `...`, `::`, `||`,
// `->`) must survive.
#include <string>
#include <vector>

#include "tests/engine/reading_set.h"

namespace sorvanel::reading_test {
namespace {

Scene PythonSession(const std::filesystem::path& dir) {
  const char* const lines[] = {
      "anna@debian:~/src$ python3",
      "Python 3.11.2 (main, Mar 13 2023, 12:18:29) [GCC 12.2.0] on linux",
      "Type \"help\", \"copyright\", \"credits\" or \"license\" for more information.",
      ">>> class Point:",
      "...     def __init__(self, x, y):",
      "...         self.x, self.y = x, y",
      "...     def __repr__(self):",
      "...         return f\"Point({self.x}, {self.y})\"",
      "...",
      ">>> Point(3, 4)",
      "Point(3, 4)",
      ">>> len(dir(__builtins__)) > 100 and not None",
      "True",
      ">>> {k: v for k, v in {'a': 1, 'b': 2}.items() if v >= 2}",
      "{'b': 2}",
      ">>> exit()"};
  // A dark terminal 820 by 410 pixels. The 36-pixel title bar is drawn before the text rows, so
  // the text paints over it.
  Scene s(dir, "code_python", 820, 410, "#171421");
  s.Rect(0, 0, 820, 36, "#2b2b2b");
  // The title is centred at x 410, half the width, and becomes the truth's first line.
  s.Row(24, Font{"Cantarell", 14, 700}, {{410, "anna@debian: ~/src", Anchor::kMiddle}}, "#dddddd");
  for (size_t i = 0; i < std::size(lines); ++i) {
    // Each terminal line is its own Row, and so its own truth line. Baselines step 21 pixels from
    // 60, so the sixteenth line sits at 60 + 21 × 15 = 375, inside the 410-pixel picture.
    s.Row(60 + 21 * i, Font{"DejaVu Sans Mono", 14}, {{12, lines[i]}}, "#d0cfcc");
  }
  return s;
}

Scene CppListing(const std::filesystem::path& dir) {
  const char* const lines[] = {
      "#include <string>",
      "#include <vector>",
      "",
      "// Splits “a,b,,c” at each comma: {\"a\", \"b\", \"\", \"c\"}.",
      "std::vector<std::string> Split(const std::string& text, char sep) {",
      "  std::vector<std::string> parts;",
      "  for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {",
      "    end = text.find(sep, start);",
      "    parts.push_back(text.substr(start, end - start));",
      "  }",
      "  return parts;",
      "}",
      "",
      "bool Empty(const Node* node) { return node == nullptr || node->size == 0; }"};
  Scene s(dir, "code_cpp", 900, 400);
  s.Rect(0, 0, 48, 400, "#f3f3f3");
  const Font mono{"Liberation Mono", 14};
  for (size_t i = 0; i < std::size(lines); ++i) {
    const double baseline = 26 + 22 * i;
    const std::string number = std::to_string(i + 1);
    // The number and the code are two Labels in different colours, so TruthLine below adds them as
    // one line. An empty source line gives the number alone; any other gives the number, two
    // spaces and the code, as a Row of two cells would.
    s.Label(38, baseline, mono, number, Anchor::kEnd, "#8c8c8c");
    // Only the first byte is tested, so lines that start with '/' are drawn green. An empty line
    // has '\0' there.
    const bool comment = lines[i][0] == '/';
    s.Label(60, baseline, mono, lines[i], Anchor::kStart, comment ? "#3a7d44" : "#1f1f1f");
    s.TruthLine(*lines[i] == '\0' ? number : number + "  " + lines[i]);
  }
  // A status bar over the bottom 26 pixels, from 374 to 400. Its row's baseline at 392 falls
  // inside it, and its six cells become one truth line.
  s.Rect(0, 374, 900, 26, "#007acc");
  s.Row(392, Font{"DejaVu Sans", 12},
        {{10, "I:261"},
         {60, "W:3"},
         {105, "E:0"},
         {640, "Ln 14, Col 42"},
         {760, "UTF-8"},
         {830, "C++"}},
        "#ffffff");
  return s;
}

}  // namespace

// The order here is the order of the code pictures in the set.
std::vector<KindScene> CodeScenes(const std::filesystem::path& dir) {
  return {{"code", PythonSession(dir)}, {"code", CppListing(dir)}};
}

}  // namespace sorvanel::reading_test
