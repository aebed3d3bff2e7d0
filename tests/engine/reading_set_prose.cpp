// The reading set's running text: two columns of English and of Chinese prose, which
// must be read column by column, and headings of two lines set so tightly that their
// boxes touch.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/reading_set.h"

namespace sorvanel::reading_test {
namespace {

// The English article's columns, paragraphs apart by blank lines. A blank line is set
// as half a line, and the paragraphs break at other heights in the two columns, so
// their lines drift apart across the gutter, as they do on a real page.
const char kMapLeft[] =
    "Ten years ago the paper map seemed finished. Phones knew where we were, which way "
    "we faced and how long the walk would take, and the folded sheets in the glove box "
    "went the way of the phone book.\n\n"
    "Yet the outdoor shops of Edinburgh and Innsbruck report that sales of printed maps "
    "have risen every year since 2019. Walkers say a sheet of paper shows them the whole "
    "valley at once, while a screen shows a keyhole. “You cannot plan a week in the hills "
    "through a window the size of a biscuit,” says Fiona Reid, who has guided groups "
    "across the Cairngorms for twenty-two years.\n\n"
    "Batteries matter too. A cold night drains a phone in hours; a map needs no charge.";
const char kMapRight[] =
    "Publishers have noticed. The national mapping agencies now print on tear-proof "
    "paper, add grid references for rescue services and sell waterproof cases at the "
    "till. Some bundle a code that unlocks the same sheet on a phone, so that walkers "
    "carry both and trust neither alone.\n\n"
    "Teachers welcome the change. Reading contour lines, they argue, teaches children "
    "to imagine the shape of the land, a skill that a blue dot on a screen never asks "
    "of them. Several schools in Tyrol have brought map reading back into the timetable "
    "for pupils of eleven and twelve.\n\n"
    "None of this will end satellite navigation, and nobody wants it to. But the paper "
    "map has found its place again: not instead of the phone, but beside it.";

const char kCityLeft[] =
    "\u3000\u3000近年来，不少城市开始重新重视步行和自行车出行。过去二十年，城市道路建设"
    "的重点一直是机动车，人行道被压缩，自行车道被占用，市民在短距离出行时也不得不依赖"
    "汽车。随着交通拥堵和空气污染问题日益突出，越来越多的规划者意识到，慢行系统不是可有"
    "可无的点缀，而是城市交通的重要组成部分。\n"
    "\u3000\u3000建设慢行系统，首先要保证路权。人行道和自行车道应当连续、平整，不被停车和"
    "摊点占用。路口的设计要让行人和骑车人感到安全，过街距离不宜过长。";
const char kCityRight[] =
    "\u3000\u3000其次，慢行系统要与公共交通相衔接。地铁站和公交站周边应当设置足够的自行车"
    "停放点，步行到站的路线要直接、便捷。只有这样，市民才会愿意把“最后一公里”交给双脚"
    "和车轮。\n"
    "\u3000\u3000最后，慢行系统的建设离不开市民的参与。规划部门可以通过问卷、座谈和线上平台"
    "收集意见，了解居民真正的出行需求。一条好的街道，应当让老人、孩子和残障人士都能安心"
    "通行。城市的温度，往往就体现在这些细节之中。";

// Paragraphs separated by blank lines, one under the other from `y` at `x`, 40% of the
// font's size apart; the height they take.
double Paragraphs(Scene& s, double x, double y, const Font& font, const std::string& text,
                  double lineGap) {
  const double top = y;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find("\n\n", start), text.size());
    y += s.Prose(x, y, 420, font, text.substr(start, end - start), true, lineGap) + 0.4 * font.px;
    start = end + 2;
  }
  return y - top;
}

// A title above two justified columns of `left` and `right`, `lineGap` pixels between
// lines.
Scene Columns(const std::filesystem::path& dir, const std::string& name, const Font& titleFont,
              const std::string& title, const std::string& byline, const Font& body,
              const std::string& left, const std::string& right, double lineGap) {
  Scene s(dir, name, 1000, 900);
  s.Row(70, titleFont, {{500, title, Anchor::kMiddle}});
  s.Row(104, Font{body.family, 14}, {{500, byline, Anchor::kMiddle}}, "#666666");
  s.Line(60, 124.5, 940, 124.5, "#999999");
  const double leftHeight = Paragraphs(s, 60, 146, body, left, lineGap);
  const double rightHeight = Paragraphs(s, 520, 146, body, right, lineGap);
  s.SetHeight(static_cast<int>(146 + std::max(leftHeight, rightHeight) + 50));
  return s;
}

// Headings of two lines whose boxes touch (the descenders of the first line reach the
// ascenders of the second), each followed by ordinary text.
Scene TouchingHeadings(const std::filesystem::path& dir) {
  Scene s(dir, "touching_heading", 900, 420);
  const Font english{"Liberation Sans", 40, 700}, chinese{"Noto Sans CJK SC", 34, 700};
  s.Row(64, english, {{40, "Quarterly Results and"}}, "#1a1a1a");
  s.Row(102, english, {{40, "Outlook for 2025 (Group)"}}, "#1a1a1a");
  s.Row(140, Font{"Liberation Serif", 16},
        {{40, "Revenue rose by 12% against the same quarter of last year."}});
  // 31 pixels apart, 0.9 of the characters' size: the two lines' ink overlaps by a few
  // rows and the detector makes one box of both.
  s.Row(234, chinese, {{40, "关于加强网络安全"}}, "#b00000");
  s.Row(265, chinese, {{40, "管理工作的通知"}}, "#b00000");
  s.Row(305, Font{"Noto Serif CJK SC", 16},
        {{40, "各部门：为进一步做好网络安全工作，现将有关事项通知如下。"}});
  return s;
}

}  // namespace

std::vector<KindScene> ProseScenes(const std::filesystem::path& dir) {
  return {{"prose", Columns(dir, "prose_columns_en", Font{"Liberation Serif", 30, 700},
                            "The Quiet Return of the Paper Map", "By Anna Keller · 12 March 2024",
                            Font{"Liberation Serif", 16}, kMapLeft, kMapRight, 4)},
          {"prose", Columns(dir, "prose_columns_zh", Font{"Noto Serif CJK SC", 28, 700},
                            "城市慢行系统建设的几点思考", "本报记者 林晓 · 2024年3月12日",
                            Font{"Noto Serif CJK SC", 16}, kCityLeft, kCityRight, 8)},
          {"heading", TouchingHeadings(dir)}};
}

}  // namespace sorvanel::reading_test
