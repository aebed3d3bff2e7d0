/*
 * Builds a test picture as SVG along with the lines a reader should find in it, kept in truth_.
 * Drawing calls append elements to svg_ in call order, so later ones paint over earlier ones; Row,
 * Prose and TruthLine add lines to truth_. Prose renders wrapped text to its own PNG and embeds it
 * by file name, and any failure there marks the scene failed. Render, called after all drawing,
 * writes name_.svg into dir_ and rasterises it, returning an empty path on any failure.
 */
#include "tests/engine/reading_scene.h"

#include <sstream>
#include <utility>

#include "tests/picture/test_pictures.h"

namespace sorvanel::reading_test {
namespace {

// Only font families and label text pass through here; colours, fills and path data go in as
// given.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Default stream formatting keeps at most six significant digits: 12.5 stays "12.5", 1234567
// becomes "1.23457e+06".
std::string Number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Any anchor other than kStart or kMiddle maps to "end".
const char* AnchorName(Anchor anchor) {
  return anchor == Anchor::kStart ? "start" : anchor == Anchor::kMiddle ? "middle" : "end";
}

// The size that a PNG file's header states; (0, 0) when it is not a PNG.
std::pair<int, int> PngSize(const std::filesystem::path& path) {
  const std::string bytes = test::ReadBytes(path);
  // Bytes 1 to 3 of the signature read "PNG", and 24 bytes reach through the width (bytes 16 to
  // 19) and the height (20 to 23).
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  // Reads four bytes big-endian: 00 00 02 80 gives 640.
  auto at = [&bytes](size_t offset) {
    int value = 0;
    for (size_t k = 0; k < 4; ++k)
      value = (value << 8) | static_cast<unsigned char>(bytes[offset + k]);
    return value;
  };
  return {at(16), at(20)};
}

}  // namespace

Scene::Scene(std::filesystem::path dir, std::string name, int width, int height,
             std::string background)
    : dir_(std::move(dir)),
      name_(std::move(name)),
      width_(width),
      height_(height),
      background_(std::move(background)) {}

void Scene::Rect(double x, double y, double w, double h, const std::string& fill,
                 const std::string& stroke, double radius) {
  svg_ += "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(w) +
          "\" height=\"" + Number(h) + "\" rx=\"" + Number(radius) + "\" fill=\"" + fill +
          "\" stroke=\"" + stroke + "\"/>\n";
}

void Scene::Line(double x1, double y1, double x2, double y2, const std::string& stroke,
                 double strokeWidth) {
  svg_ += "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) +
          "\" y2=\"" + Number(y2) + "\" stroke=\"" + stroke + "\" stroke-width=\"" +
          Number(strokeWidth) + "\"/>\n";
}

void Scene::Path(const std::string& d, const std::string& fill) {
  svg_ += "<path d=\"" + d + "\" fill=\"" + fill + "\"/>\n";
}

void Scene::Label(double x, double baseline, const Font& font, const std::string& text,
                  Anchor anchor, const std::string& colour) {
  svg_ += "<text xml:space=\"preserve\" x=\"" + Number(x) + "\" y=\"" + Number(baseline) +
          "\" font-family=\"" + Escaped(font.family) + "\" font-size=\"" + Number(font.px) +
          "\" font-weight=\"" + std::to_string(font.weight) + "\" text-anchor=\"" +
          AnchorName(anchor) + "\" fill=\"" + colour + "\">" + Escaped(text) + "</text>\n";
}

void Scene::Row(double baseline, const Font& font, const std::vector<Cell>& cells,
                const std::string& colour) {
  std::string line;
  for (const Cell& cell : cells) {
    Label(cell.x, baseline, font, cell.text, cell.anchor, colour);
    // The truth joins cells with two spaces in the order given, whatever their anchors: "Name" and
    // "Age" give "Name  Age".
    line += (line.empty() ? "" : "  ") + cell.text;
  }
  TruthLine(line);
}

void Scene::TruthLine(const std::string& line) { truth_ += line + "\n"; }

double Scene::Prose(double x, double y, double width, const Font& font, const std::string& text,
                    bool justify, double lineGap, const std::string& colour) {
  // The counter gives each block its own file (name_1, name_2, and so on), so blocks never
  // overwrite each other.
  const std::string name = name_ + "_" + std::to_string(++blocks_);
  // --pixels: sizes in pixels, as in the SVG (72 dots per inch).
  std::vector<std::string> options = {"--pixels",
                                      "--width=" + Number(width),
                                      "--wrap=word-char",
                                      "--margin=0",
                                      "--background=transparent",
                                      "--foreground=" + colour,
                                      "--spacing=" + Number(lineGap)};
  if (justify) options.push_back("--justify");
  // Weights of 600 and above ask for the family's bold face by name.
  const std::string weight = font.weight >= 600 ? " Bold" : "";
  const std::filesystem::path block =
      test::Render(dir_, name, font.family + weight + " " + Number(font.px), text, options);
  const auto [w, h] = block.empty() ? std::pair<int, int>{0, 0} : PngSize(block);
  // A failed render or a non-PNG file gives height 0, which marks the scene failed so Render
  // returns an empty path.
  if (h == 0) {
    failed_ = true;
    return 0;
  }
  // The href holds only the file name, which resolves because Render writes the SVG into the same
  // directory.
  svg_ += "<image x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + std::to_string(w) +
          "\" height=\"" + std::to_string(h) + "\" href=\"" + block.filename().string() + "\"/>\n";
  // The truth records the text as given, not as wrapped.
  TruthLine(text);
  // The returned height lets the caller place what follows below the block.
  return h;
}

std::filesystem::path Scene::Render() const {
  if (failed_) return {};
  const std::filesystem::path svg = dir_ / (name_ + ".svg");
  const std::filesystem::path png = dir_ / (name_ + ".png");
  // The background rectangle comes first so every drawn element paints over it.
  const std::string document = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                               std::to_string(width_) + "\" height=\"" + std::to_string(height_) +
                               "\">\n<rect width=\"100%\" height=\"100%\" fill=\"" + background_ +
                               "\"/>\n" + svg_ + "</svg>\n";
  if (!test::WriteBytes(svg, document)) return {};
  if (!test::Run(
          {"rsvg-convert", "--background-color=white", "--output=" + png.string(), svg.string()})) {
    return {};
  }
  return png;
}

}  // namespace sorvanel::reading_test
