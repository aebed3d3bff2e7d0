// Test support: a picture drawn as a user meets it (a window, a form, a printed page)
// together with the text it shows in reading order, its truth.
//
// A scene is drawn in SVG and rendered by rsvg-convert (Pango and the system's fonts,
// as a desktop draws them); paragraphs of running text are wrapped by pango-view and
// placed into the scene as pictures. What is drawn as text by Row or Prose is also
// appended to the truth in the order of the calls, so a scene is written in reading
// order: one truth line per visual row, a row's cells left to right, separated by two
// spaces; a paragraph's text as one line (its breaks depend on the font, and the
// measures ignore white space). Label draws without adding to the truth: for text that
// TruthLine states in another way (a row of several styles).
//
// Not thread-safe per object; separate scenes may be built on separate threads.
#ifndef SORVANEL_TESTS_ENGINE_READING_SCENE_H_
#define SORVANEL_TESTS_ENGINE_READING_SCENE_H_

#include <filesystem>
#include <string>
#include <vector>

namespace sorvanel::reading_test {

// A font by family list ("Cantarell, Noto Sans CJK SC"), size in pixels and weight.
struct Font {
  std::string family;
  double px = 15;
  int weight = 400;
};

enum class Anchor { kStart, kMiddle, kEnd };

// One cell of a row: its x (where the text starts, centres or ends) and text.
struct Cell {
  double x = 0;
  std::string text;
  Anchor anchor = Anchor::kStart;
};

class Scene {
 public:
  // A picture of that size in pixels on `background` (an SVG colour). Its files go into
  // `dir` as <name>.svg, <name>.png and <name>_<n>.png for the paragraphs.
  Scene(std::filesystem::path dir, std::string name, int width, int height,
        std::string background = "#ffffff");

  int width() const { return width_; }
  const std::string& name() const { return name_; }
  const std::string& truth() const { return truth_; }
  // A scene whose length depends on its paragraphs is given it once they are placed.
  void SetHeight(int height) { height_ = height; }

  // Shapes, no text.
  void Rect(double x, double y, double w, double h, const std::string& fill,
            const std::string& stroke = "none", double radius = 0);
  void Line(double x1, double y1, double x2, double y2, const std::string& stroke,
            double strokeWidth = 1);
  // An SVG path ("M 0 0 L 4 4 Z") filled with `fill`.
  void Path(const std::string& d, const std::string& fill);

  // Text on `baseline`, drawn but not added to the truth.
  void Label(double x, double baseline, const Font& font, const std::string& text,
             Anchor anchor = Anchor::kStart, const std::string& colour = "#000000");
  // Cells on one baseline, drawn and added to the truth as one line.
  void Row(double baseline, const Font& font, const std::vector<Cell>& cells,
           const std::string& colour = "#000000");
  void TruthLine(const std::string& line);

  // Paragraphs (separated by "\n") wrapped by pango-view at `width` pixels, their top
  // left corner at (x, y), `lineGap` pixels between lines; added to the truth. The
  // block's height in pixels; 0 when pango-view fails.
  double Prose(double x, double y, double width, const Font& font, const std::string& text,
               bool justify = true, double lineGap = 0, const std::string& colour = "#000000");

  // Writes <name>.svg and renders <name>.png. The picture's path; empty when
  // rsvg-convert fails or a paragraph did not render.
  std::filesystem::path Render() const;

 private:
  std::filesystem::path dir_;
  std::string name_;
  int width_, height_;
  std::string background_;
  std::string svg_;
  std::string truth_;
  int blocks_ = 0;
  bool failed_ = false;
};

}  // namespace sorvanel::reading_test

#endif  // SORVANEL_TESTS_ENGINE_READING_SCENE_H_
