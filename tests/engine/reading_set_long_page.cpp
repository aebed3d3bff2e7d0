// The reading set's long page: a 1080 x 4000 capture of a web article in small print
// (13-pixel Liberation Sans), with headings, a list, a code block, figures and reader
// comments.
#include <string>
#include <vector>

#include "tests/engine/reading_set.h"

namespace sorvanel::reading_test {
namespace {

// The article's text, one entry per paragraph. Each entry goes through Prose, so it reaches the
// truth as one line and is wrapped only in the picture.
const char* const kIntro[] = {
    "Most of us keep a drawer of paper we mean to sort one day: warranty cards, bank "
    "letters, school reports, receipts for things that may need returning. Scanning it all "
    "is the easy part. A cheap sheet-fed scanner or a phone does the job in an afternoon. "
    "The hard part comes a year later, when you need the letter that mentioned your "
    "account number and all you have is a folder of files called scan0001.png to "
    "scan0417.png.",
    "This guide shows how to turn such a folder into something you can search, using free "
    "tools on a Debian or Ubuntu desktop. It assumes you are comfortable opening a "
    "terminal, but it does not assume you have ever used text recognition before. Every "
    "step can be undone, and nothing leaves your computer."};
const char* const kScanning[] = {
    "Recognition is only as good as the picture it starts from. Scan at 300 dots per inch "
    "for ordinary print; small print such as the back of an insurance policy is worth 400. "
    "Higher settings make larger files without making the text any clearer. Colour is "
    "rarely needed for letters, but keep it for forms with coloured boxes, because a grey "
    "scan can turn a pale field into a dark smudge that hides the writing inside it.",
    "If you use a phone, lay the page flat near a window, avoid your own shadow and hold "
    "the phone parallel to the paper. Most scanning apps straighten the page for you; "
    "check the result before you move on, because a page that is skewed by more than a few "
    "degrees loses whole lines later."};
const char* const kSteps[] = {
    "1. Put every scan of one document into a folder of its own, named after the "
    "document and its date, for example 2023-11 electricity bill.",
    "2. Remove blank pages and the backs of one-sided letters; they only slow things down.",
    "3. Run the recogniser over the folder, as shown below, and keep the text files next "
    "to the pictures.",
    "4. Point your desktop search at the folder, so that it indexes the text files too."};
const char* const kCode[] = {"$ cd ~/Scans/2023-11\\ electricity\\ bill",
                             "$ for page in *.png; do",
                             ">   sorvanel-ocr \"$page\" > \"${page%.png}.txt\"",
                             "> done",
                             "$ grep -l \"account number\" *.txt",
                             "scan0003.txt"};
const char* const kChecking[] = {
    "Open a few of the text files and compare them with the pictures. Body text should "
    "come out almost perfect. Look more closely at tables, such as the lines of a bank "
    "statement: a good recogniser keeps each row together, so that a date stays next to "
    "its amount. If the columns come out one after another instead, searching still works, "
    "but copying a row into a spreadsheet will not.",
    "Numbers deserve a second look as well. The digit 0 and the letter O, or 1 and l, look "
    "alike in many fonts, and a single wrong digit in an account number makes it useless. "
    "When a figure matters, check it against the picture rather than trusting the text.",
    "Finally, do not throw the paper away the moment the text looks right. Keep originals "
    "of anything with a signature or an official stamp, and keep a backup of the scans on "
    "a second disk: a folder that exists only on one laptop is not an archive."};
// Each comment is a pair: the byline, drawn as a bold Row, and the text, drawn as a paragraph.
const char* const kComments[][2] = {
    {"Margaret H. · 3 days ago",
     "Thank you, this finally got me to scan my late father’s letters. The loop in step 3 "
     "worked first time."},
    {"tobias_k · 2 days ago",
     "Worth adding: name the folders with the year first, as in the example, and they sort "
     "themselves by date."},
    {"Li Wei · yesterday",
     "Works well for Chinese documents too. My bank statements come out row by row, which "
     "saves me a lot of copying."},
    {"Priya N. · today",
     "One tip from experience: do the receipts last. Thermal paper fades, so photograph the "
     "newest ones first and the old, pale ones with the lamp switched on."}};
const char* const kRelated[] = {
    "Naming files so that they sort themselves — a short guide to dates in file names.",
    "Backing up to a second disk with rsync, step by step, and checking that it worked.",
    "Reading tables from bank statements into a spreadsheet without retyping them.",
    "What to keep and what to shred: how long households should keep which papers."};

// Paragraphs one after another from `y`, 18 pixels apart; the y after them.
double Paragraphs(Scene& s, double y, const Font& font, const char* const* texts, size_t count,
                  double spacing = 18) {
  // Every paragraph starts at x 190 in a 700-pixel column, ragged rather than justified, with 7
  // pixels between its lines. y moves on by the block's height plus the spacing, so a paragraph
  // that pango-view fails on moves it by the spacing alone.
  for (size_t i = 0; i < count; ++i) y += s.Prose(190, y, 700, font, texts[i], false, 7) + spacing;
  return y;
}

// A grey picture with a caption under it.
double Figure(Scene& s, double y, double height, const Font& font, const char* caption) {
  // The frame spans the text column. The grey polygon is drawn after it, so it shows on top, and
  // its first point lies 40 pixels below the frame's middle.
  s.Rect(190, y, 700, height, "#e8ebef", "#d0d5dc", 4);
  s.Path("M 480 " + std::to_string(y + height / 2 + 40) + " l 60 -70 l 40 45 l 20 -20 l 50 45 Z",
         "#b9c2cc");
  // The caption is centred at 540, the middle of the 190–890 column, 24 pixels below the frame.
  // With y 500 and height 280, the caption sits at 804 and the next content starts at 830.
  s.Row(y + height + 24, font, {{540, caption, Anchor::kMiddle}}, "#555555");
  return y + height + 50;
}

}  // namespace

Scene LongPage(const std::filesystem::path& dir) {
  Scene s(dir, "long_page", 1080, 4000);
  const char* family = "Liberation Sans";
  const Font body{family, 13}, small{family, 12}, h2{family, 20, 700}, nav{family, 14};
  s.Rect(0, 0, 1080, 52, "#24292f");
  // The site name and the navigation links use two fonts, so they are drawn as Labels. TruthLine
  // then adds them as one line, left to right, with two spaces between.
  s.Label(40, 32, Font{family, 17, 700}, "Paperless at Home", Anchor::kStart, "#ffffff");
  s.Label(640, 32, nav, "Guides", Anchor::kStart, "#d0d7de");
  s.Label(720, 32, nav, "Tools", Anchor::kStart, "#d0d7de");
  s.Label(790, 32, nav, "Forum", Anchor::kStart, "#d0d7de");
  s.Label(866, 32, nav, "About", Anchor::kStart, "#d0d7de");
  s.TruthLine("Paperless at Home  Guides  Tools  Forum  About");
  s.Row(96, small, {{190, "Home › Guides › Scanning"}}, "#57606a");
  s.Row(146, Font{family, 30, 700}, {{190, "From a Drawer of Paper to a Searchable Archive"}});
  s.Row(178, small, {{190, "By Daniel Ortega · Updated 14 March 2024 · 9 min read"}}, "#57606a");
  // Body text begins 28 pixels below the byline's baseline. Every later section takes its y from
  // the value returned here, so the layout below depends on how pango-view wrapped the text above.
  double y = Paragraphs(s, 206, body, kIntro, 2);
  y = Figure(s, y + 10, 280, small, "Figure 1. A sheet-fed scanner and a week’s worth of post.");
  // Each heading's baseline is 30 pixels below the previous block, and its section's text starts
  // 20 pixels under that baseline.
  s.Row(y + 30, h2, {{190, "Scanning well"}});
  y = Paragraphs(s, y + 50, body, kScanning, 2);
  s.Row(y + 30, h2, {{190, "Recognising a whole folder"}});
  // The steps are separate paragraphs 8 pixels apart, so each numbered step becomes its own truth
  // line.
  y = Paragraphs(s, y + 50, body, kSteps, 4, 8);
  // The box holds six 24-pixel lines plus 24 pixels of padding: 168 pixels, from y + 10 to y +
  // 178.
  s.Rect(190, y + 10, 700, 24.0 * 6 + 24, "#f6f8fa", "#d0d7de", 6);
  for (int i = 0; i < 6; ++i) {
    // Baselines run from y + 38 in 24-pixel steps, so the last is at y + 158, inside the box.
    s.Row(y + 38 + 24 * i, Font{"DejaVu Sans Mono", 13}, {{206, kCode[i]}}, "#24292f");
  }
  // 24 × 6 + 60 = 204 moves y past the box's bottom at y + 178 and leaves room above the next
  // heading.
  y += 24.0 * 6 + 60;
  s.Row(y + 30, h2, {{190, "Checking the results"}});
  y = Paragraphs(s, y + 50, body, kChecking, 3);
  y = Figure(s, y + 10, 300, small,
             "Figure 2. The same statement read row by row (left) and column by column (right).");
  s.Row(y + 30, h2, {{190, "Related guides"}});
  y += 50;
  for (const char* related : kRelated) {
    // A 6-pixel square with radius 3 draws a round bullet. It is a shape only, so the truth line
    // holds just the link text.
    s.Rect(192, y + 6, 6, 6, "#0969da", "none", 3);
    s.Row(y + 15, body, {{208, related}}, "#0969da");
    y += 28;
  }
  s.Row(y + 40, h2, {{190, "Comments (4)"}});
  // The heading sits 40 pixels below y. y then moves 70 pixels, to 30 below the heading's
  // baseline, where the first avatar starts.
  y += 10;
  y += 60;
  for (const auto& comment : kComments) {
    // A 32-pixel square with radius 16 draws a round avatar, which adds nothing to the truth.
    s.Rect(190, y, 32, 32, "#afb8c1", "none", 16);
    s.Row(y + 14, Font{family, 13, 700}, {{236, comment[0]}});
    // The text is passed as a one-element list starting at comment[1]. It starts 24 pixels below
    // the avatar's top, with 24 pixels before the next comment.
    y = Paragraphs(s, y + 24, body, &comment[1], 1, 24);
  }
  // The footer band and its row sit at fixed heights near the bottom of the 4000-pixel page, not
  // at y. Its four cells become one truth line.
  s.Rect(0, 3900, 1080, 100, "#f6f8fa");
  s.Row(3950, small,
        {{190, "© 2024 Paperless at Home"}, {620, "Privacy"}, {700, "Terms"}, {770, "Contact"}},
        "#57606a");
  return s;
}

}  // namespace sorvanel::reading_test
