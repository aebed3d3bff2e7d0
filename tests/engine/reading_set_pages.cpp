// The reading set's document pages: a two-column page with a table in one column, a
// manual page, a Chinese notice with a table; the long web page is in
// reading_set_long_page.cpp.
#include <string>
#include <vector>

#include "tests/engine/reading_set.h"

namespace sorvanel::reading_test {

// Defined in reading_set_long_page.cpp outside any unnamed namespace, and declared here so that
// PageScenes can add it as the fourth page.
Scene LongPage(const std::filesystem::path& dir);

namespace {

const char kScanLeft[] =
    "Offices still receive much of their paper by post: invoices, delivery notes, signed "
    "contracts and the occasional handwritten letter. Scanning them is easy; finding "
    "them again is not, unless the text on each page is recognised and stored beside "
    "the picture.\n"
    "We compared two engines on a set of 120 pages scanned at 300 dots per inch. Each "
    "page was read once by each engine on the same laptop, with one processor core, and "
    "the text was compared with a careful transcription. Pages held printed text in "
    "English and Chinese, tables, stamps and signatures.\n"
    "Both engines read clean body text almost without fault. They differed on tables, "
    "where the order of the cells decides whether the text can be used at all, and on "
    "small print such as footnotes.";
const char kScanRightTop[] =
    "Table 1 shows the results. The error rate counts the characters that differ from the "
    "transcription, in reading order.";
const char kScanRightBottom[] =
    "The newer engine was faster and made fewer errors, but both still lose the order of "
    "wide tables now and then. We return to this in section 4.";

// A report's page: a title across both columns, prose on the left, prose and a small
// table on the right.
Scene ColumnTable(const std::filesystem::path& dir) {
  Scene s(dir, "page_column_table", 1000, 800);
  const Font body{"Liberation Serif", 15}, bold{"Liberation Serif", 15, 700};
  s.Row(64, Font{"Liberation Serif", 26, 700},
        {{500, "3. Reading Scanned Office Mail", Anchor::kMiddle}});
  // Both columns start at y 100, 420 pixels wide with a 40-pixel gutter. The left column is placed
  // first, so all of its paragraphs come before the right column's in the truth, as a reader
  // finishes one column before the next. Its height is kept for the page's final height.
  const double left = s.Prose(60, 100, 420, body, kScanLeft, true, 3);
  // The right column runs on from its first paragraph: 100, plus that block's height, plus 16
  // pixels before the table's caption.
  double y = 100 + s.Prose(520, 100, 420, body, kScanRightTop, true, 3) + 16;
  s.Row(y + 14, Font{"Liberation Serif", 14, 700}, {{520, "Table 1: Results on 120 pages."}});
  y += 24;
  // A 1-pixel line at a half-pixel y covers one row of pixels instead of blurring over two.
  s.Line(520, y + 0.5, 940, y + 0.5, "#000000");
  const char* rows[][3] = {{"Engine", "Pages/min", "Error rate"},
                           {"Engine A (2019)", "7.5", "4.8%"},
                           {"Engine B (2024)", "11.2", "2.1%"},
                           {"Manual entry", "0.4", "0.6%"}};
  for (int r = 0; r < 4; ++r) {
    // The first cell starts at 528, and the two number columns end at 780 and 930, so their digits
    // align on the right. Only the header row is bold, and each row is one truth line of three
    // cells.
    s.Row(y + 22, r == 0 ? bold : body,
          {{528, rows[r][0]}, {780, rows[r][1], Anchor::kEnd}, {930, rows[r][2], Anchor::kEnd}});
    y += 28;
    // This rule goes under the header row only; the top rule is drawn before the loop and the
    // closing rule after it.
    if (r == 0) s.Line(520, y + 0.5, 940, y + 0.5, "#000000");
  }
  s.Line(520, y + 4.5, 940, y + 4.5, "#000000");
  y += 20;
  y += s.Prose(520, y, 420, body, kScanRightBottom, true, 3);
  // The page ends 60 pixels below the taller column. With a left column 520 pixels high and a
  // right column ending at 540, the height is max(540, 620) + 60 = 680.
  s.SetHeight(static_cast<int>(std::max(y, 100 + left) + 60));
  return s;
}

// A printed manual page: a header and footer of three cells, sections, and options
// whose descriptions wrap under themselves.
Scene ManualPage(const std::filesystem::path& dir) {
  Scene s(dir, "manual_page", 900, 980);
  const Font serif{"Liberation Serif", 16}, bold{"Liberation Serif", 16, 700};
  const Font mono{"Liberation Mono", 15, 700};
  s.Row(40, serif,
        {{40, "SORVANEL-OCR(1)"},
         {450, "User Commands", Anchor::kMiddle},
         {860, "SORVANEL-OCR(1)", Anchor::kEnd}});
  double y = 90;
  // Both lambdas advance the shared y by reference, 26 pixels after a section name and 22 after a
  // line of text, so sections stack in the order of the calls.
  auto section = [&](const char* name) {
    s.Row(y, bold, {{40, name}});
    y += 26;
  };
  auto text = [&](const char* line) {
    s.Row(y, serif, {{100, line}});
    y += 22;
  };
  section("NAME");
  text("sorvanel-ocr - recognise the text in pictures");
  y += 14;
  section("SYNOPSIS");
  text("sorvanel-ocr [OPTION]... PICTURE...");
  y += 14;
  section("OPTIONS");
  struct Option {
    const char* name;
    std::vector<const char*> lines;
  };
  const Option options[] = {
      {"-o, --output FILE",
       {"Write the recognised text to FILE instead of the", "standard output."}},
      {"-j, --jobs N", {"Recognise up to N pictures at once (default: 1)."}},
      {"--json", {"Print one JSON object per picture, with the lines and", "their scores."}},
      {"--host HOST:PORT", {"Send the pictures to the service at HOST:PORT."}},
      {"--connect-timeout S",
       {"Give up when no connection is made within S seconds", "(default: 60)."}},
      {"-h, --help", {"Show a short help text and exit."}}};
  // The option's name and its first description line are in different fonts, so both are Labels
  // and one TruthLine joins them with two spaces. Continuation lines are single-cell Rows 22
  // pixels apart, each its own truth line.
  for (const Option& option : options) {
    s.Label(100, y, mono, option.name);
    s.Label(330, y, serif, option.lines[0]);
    s.TruthLine(std::string(option.name) + "  " + option.lines[0]);
    for (size_t k = 1; k < option.lines.size(); ++k)
      s.Row(y + 22 * k, serif, {{330, option.lines[k]}});
    // The next option starts 10 pixels below this one's last line. For a two-line description, y
    // grows by 22 × 2 + 10 = 54.
    y += 22 * option.lines.size() + 10;
  }
  y += 14;
  section("EXIT STATUS");
  const char* statuses[][2] = {{"0", "At least one picture held text."},
                               {"1", "No picture held text."},
                               {"2", "The command line was wrong."},
                               {"3", "The service could not be reached or refused the request."},
                               {"4", "A picture could not be read."}};
  for (const auto& status : statuses) {
    // The status and its meaning are two cells of one Row, so each exit status becomes one truth
    // line.
    s.Row(y, serif, {{100, status[0]}, {160, status[1]}});
    y += 24;
  }
  y += 14;
  section("SEE ALSO");
  text("sorvanel(1), sorvanel-service(8)");
  // The footer's baseline is fixed at 950 on the 980-pixel page, not taken from y.
  s.Row(950, serif,
        {{40, "sorvanel 1.0"},
         {450, "March 2024", Anchor::kMiddle},
         {860, "SORVANEL-OCR(1)", Anchor::kEnd}});
  return s;
}

// Each paragraph opens with two ideographic spaces as its indent. The scores count them as white
// space, so the indent adds no error.
const char kNoticeBody[] =
    "\u3000\u3000根据国务院办公厅关于2024年部分节假日安排的通知精神，结合公司实际情况，现将"
    "2024年春节放假安排通知如下。放假期间，请各部门妥善安排值班和安全保卫等工作，遇有重大"
    "突发事件，要按规定及时报告并妥善处置，确保员工度过平安祥和的节日假期。";
const char kNoticeAfter[] =
    "\u3000\u3000节前请各部门关闭办公室电源、门窗，做好防火防盗工作。如有疑问，请联系行政人事部，"
    "电话 021-5888 1234 转 8012。";

// A Chinese notice: a title, running text, a schedule table and a signature at the right.
Scene ChineseNotice(const std::filesystem::path& dir) {
  Scene s(dir, "notice_zh", 900, 900);
  const Font body{"Noto Serif CJK SC", 17}, bold{"Noto Serif CJK SC", 17, 700};
  s.Row(80, Font{"Noto Serif CJK SC", 26, 700},
        {{450, "关于2024年春节放假安排的通知", Anchor::kMiddle}}, "#c00000");
  s.Line(70, 104.5, 830, 104.5, "#c00000", 2);
  s.Row(150, body, {{70, "各部门、各位同事："}});
  // The table starts 20 pixels below the paragraph, and y is its top edge.
  double y = 170 + s.Prose(70, 170, 760, body, kNoticeBody, true, 10) + 20;
  const char* rows[][3] = {{"日期", "星期", "安排"},
                           {"2月10日至2月17日", "星期六至星期六", "放假调休，共8天"},
                           {"2月4日", "星期日", "上班"},
                           {"2月18日", "星期日", "上班"}};
  for (int r = 0; r < 4; ++r) {
    // Each of the four rows is 42 pixels high and gets a rule along its top. Its text sits 29
    // pixels down, with each cell 20 pixels right of the column rules at 70, 330 and 560.
    s.Line(70, y + 0.5, 830, y + 0.5, "#555555");
    s.Row(y + 29, r == 0 ? bold : body, {{90, rows[r][0]}, {350, rows[r][1]}, {580, rows[r][2]}});
    y += 42;
  }
  s.Line(70, y + 0.5, 830, y + 0.5, "#555555");
  // After the closing rule, y is the table's bottom. The vertical rules rise 4 × 42 = 168 pixels
  // to its top, at the four column edges.
  for (double x : {70.0, 330.0, 560.0, 830.0}) s.Line(x + 0.5, y - 168, x + 0.5, y, "#555555");
  y += 20;
  y += s.Prose(70, y, 760, body, kNoticeAfter, true, 10) + 16;
  s.Row(y + 20, body, {{118, "特此通知。"}});
  // The sender and the date are right-aligned to the 830 margin, each its own truth line after the
  // closing phrase.
  s.Row(y + 90, body, {{830, "行政人事部", Anchor::kEnd}});
  s.Row(y + 122, body, {{830, "2024年1月26日", Anchor::kEnd}});
  // The height leaves 58 pixels below the date's baseline at y + 122.
  s.SetHeight(static_cast<int>(y + 180));
  return s;
}

}  // namespace

// The order here is the order of the page pictures in the set.
std::vector<KindScene> PageScenes(const std::filesystem::path& dir) {
  return {{"page", ColumnTable(dir)},
          {"page", ManualPage(dir)},
          {"page", ChineseNotice(dir)},
          {"page", LongPage(dir)}};
}

}  // namespace sorvanel::reading_test
