// The recognition engine on pictures rendered at test time (pango-view, ImageMagick's
// convert), with the real models of the build: character error rates per picture,
// spaces between English words, reading order, picture decoding, load errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "encoding/utf8.h"
#include "engine/internal/word_spaces.h"
#include "engine/model_paths.h"
#include "engine/ocr_engine.h"
#include "picture/picture.h"
#include "tests/engine/engine_test_support.h"
#include "tests/picture/test_pictures.h"

namespace sorvanel::engine {
namespace {

using engine_test::CharacterErrorRate;
using engine_test::EngineText;
using engine_test::Normalized;
using engine_test::SpaceErrors;
using test::ReadBytes;
using test::WriteBytes;

namespace fs = std::filesystem;

class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ =
        new fs::path(fs::temp_directory_path() / ("sorvanel_engine_" + std::to_string(::getpid())));
    fs::create_directories(*dir_);
    std::string error;
    engine_ = OcrEngine::Load(kBuildModelsDir, &error).release();
    ASSERT_NE(engine_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
    fs::remove_all(*dir_);
    delete dir_;
  }

  // Renders `text` with pango-view (extra options such as colours in `options`) into
  // <name>.png in the test's folder and returns the picture's path.
  static fs::path Render(const std::string& name, const std::string& font, const std::string& text,
                         const std::vector<std::string>& options = {}) {
    fs::path picture = test::Render(*dir_, name, font, text, options);
    EXPECT_FALSE(picture.empty()) << "pango-view failed for " << name;
    return picture;
  }

  static Picture Decode(const fs::path& path) {
    std::optional<Picture> picture = DecodePicture(ReadBytes(path));
    EXPECT_TRUE(picture.has_value()) << path;
    return picture.value_or(Picture{});
  }

  static fs::path* dir_;
  static OcrEngine* engine_;
};

fs::path* EngineTest::dir_ = nullptr;
OcrEngine* EngineTest::engine_ = nullptr;

// Each picture's text and the most its reading may be off by (Levenshtein distance
// over code points, divided by the text's length). The bounds leave room for a
// character or two against the rates measured (see the report of the engine's tuning:
// 0 on all of these but the mixed line, 0.018, whose "5日 发货" loses its space, as
// Chinese is never given spaces).
TEST_F(EngineTest, ReadsRenderedPicturesWithinTheirErrorBounds) {
  struct Case {
    const char* name;
    const char* font;
    const char* text;
    std::vector<std::string> options;
    double maxErrorRate;
    bool english;  // checked for its spaces too
  };
  const Case cases[] = {
      {"chinese_lines",
       "WenQuanYi Micro Hei 16",
       "今天天气很好，我们去公园散步吧。\n会议将于下午三点在二楼会议室举行。\n请各部门负责人提前准"
       "备好工作汇报。",
       {},
       0.03,
       false},
      {"english_lines",
       "DejaVu Sans 14",
       "Payment by bank transfer is due within 30 days.\nPlease quote the invoice number on every "
       "payment.\nThe quick brown fox jumps over the lazy dog.",
       {},
       0.02,
       true},
      {"english_serif",
       "DejaVu Serif 12",
       "Our office will be closed on Monday for the public holiday.\nOrders placed after 3 pm will "
       "ship the next working day.",
       {},
       0.02,
       true},
      {"mixed_lines",
       "WenQuanYi Micro Hei 15",
       "订单号 A1234 已于 2024年3月5日 发货。\n请使用 Chrome 或 Firefox 浏览器登录系统。",
       {},
       0.05,
       false},
      // 9.5 points at 96 dots per inch: the 12 to 13 pixels of a desktop's labels.
      {"small_ui_text",
       "DejaVu Sans 9.5",
       "File  Edit  View  Help\nSave changes before closing?\nCancel    Save    Don't Save",
       {},
       0.04,
       true},
      // 150 characters on one line: read in pieces cut at its word gaps and joined, with
      // its word spaces.
      {"long_line",
       "DejaVu Sans 11",
       "On the first working day of each month the office sends every customer a statement of "
       "the orders shipped, the payments received and the balance still due.",
       {},
       0.02,
       true},
      {"light_on_dark_bar",
       "WenQuanYi Micro Hei 16",
       "系统通知：Backup completed",
       {"--background=#202830", "--foreground=#f0f0f0"},
       0.05,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture picture = Decode(Render(c.name, c.font, c.text, c.options));
    const std::string read =
        Normalized(EngineText(engine_->Recognize(picture, AccurateSettings())));
    const std::string expected = Normalized(c.text);
    EXPECT_LE(CharacterErrorRate(expected, read), c.maxErrorRate) << read;
    if (c.english) {
      EXPECT_EQ(SpaceErrors(expected, read), 0) << read;
    }
  }
}

// A page capture taller than the side cap, of small text: read at the scale its text
// needs, in tiles, not shrunk whole to the cap (where 9-point text is 6 pixels high and
// comes out garbled). Its text stands at the top and the bottom, so that the whole
// height is content.
TEST_F(EngineTest, ReadsATallCaptureAtItsTextsScale) {
  const std::string top =
      "Install the package with the command below, then restart the service.\n"
      "The configuration file lives in the folder named by the first argument.\n"
      "Each worker reads one request at a time and answers in reading order.";
  const std::string bottom =
      "Numbers such as 3.14159 and 2026-12-13 must survive the reading intact.\n"
      "Please quote the order number on every letter, e-mail or telephone call.";
  const std::string text = top + std::string(250, '\n') + bottom;
  const Picture picture = Decode(Render("tall_capture", "DejaVu Sans 9", text, {"--width=795"}));
  ASSERT_GT(picture.height, 3500);
  const std::string read = Normalized(EngineText(engine_->Recognize(picture, AccurateSettings())));
  EXPECT_LE(CharacterErrorRate(Normalized(top + "\n" + bottom), read), 0.02) << read;
}

// Two blocks side by side under a title: short lines that line up across the gutter
// are the rows of a table, read row by row with their cells two spaces apart; two
// columns of running text (wrapped, justified, many lines) are read column by column,
// even though their lines line up as well.
TEST_F(EngineTest, ReadsRowsOfCellsAndColumnsOfProse) {
  const fs::path title = Render("column_title", "DejaVu Sans 16", "Two Column Title");
  auto sideBySide = [&](const fs::path& left, const fs::path& right, const std::string& name) {
    const fs::path both = *dir_ / (name + ".png");
    EXPECT_TRUE(test::Run({"convert", left.string(), "(", "-size", "40x10", "xc:white", ")",
                           right.string(), "+append", "-background", "white", "-gravity", "center",
                           title.string(), "+swap", "-append", both.string()}));
    return engine_->Recognize(Decode(both), AccurateSettings());
  };
  const std::vector<RecognizedLine> rows = sideBySide(
      Render("cells_left", "DejaVu Sans 13", "Left column one\nLeft column two\nLeft column three"),
      Render("cells_right", "DejaVu Sans 13",
             "Right column one\nRight column two\nRight column three"),
      "rows_of_cells");
  std::vector<std::string> texts;
  for (const RecognizedLine& line : rows) texts.push_back(line.text);
  const std::vector<std::string> expected = {
      "Two Column Title", "Left column one  Right column one", "Left column two  Right column two",
      "Left column three  Right column three"};
  EXPECT_EQ(texts, expected);
  for (const RecognizedLine& line : rows) {
    EXPECT_GT(line.average, 0.5) << line.text;
    EXPECT_LE(line.min, line.average) << line.text;
    EXPECT_GE(line.variance, 0) << line.text;
    EXPECT_LT(line.left, line.right) << line.text;
    EXPECT_LT(line.top, line.bottom) << line.text;
  }
  const std::string left =
      "Walkers say a sheet of paper shows them the whole valley at once, while a screen "
      "shows a keyhole, and a cold night drains a phone in hours.";
  const std::string right =
      "Publishers have noticed: they print on tear-proof paper, add grid references for "
      "rescue services and sell waterproof cases at the till.";
  const std::vector<std::string> prose = {"--width=260", "--wrap=word", "--justify"};
  const std::string read = EngineText(
      sideBySide(Render("prose_left", "DejaVu Serif 12", left, prose),
                 Render("prose_right", "DejaVu Serif 12", right, prose), "columns_of_prose"));
  EXPECT_LE(
      CharacterErrorRate(Normalized("Two Column Title\n" + left + "\n" + right), Normalized(read)),
      0.03)
      << read;
}

// Boxes of one visual line, far enough apart for the detector to split them, are
// joined by a space, between Chinese words too (the gap is visible). Farther apart
// (more than two line heights) they are cells of a row: two spaces. Inside one box,
// Chinese words two typed spaces apart (a menu) keep one; running Chinese text gets
// none.
TEST_F(EngineTest, JoinsTheBoxesOfOneLine) {
  struct Case {
    const char* name;
    const char* font;
    const char* text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"latin_pieces", "DejaVu Sans 14", "Name:    Alice    Smith", {"Name: Alice Smith"}},
      {"chinese_pieces", "WenQuanYi Micro Hei 16", "姓名：    张伟    先生", {"姓名： 张伟 先生"}},
      {"latin_cells", "DejaVu Sans 14", "Name:        Alice Smith", {"Name:  Alice Smith"}},
      {"chinese_menu", "WenQuanYi Micro Hei 16", "设置  网络  帮助", {"设置 网络 帮助"}},
      {"chinese_running",
       "WenQuanYi Micro Hei 16",
       "会议将于下午三点在二楼会议室举行。",
       {"会议将于下午三点在二楼会议室举行。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> texts;
    for (const RecognizedLine& line :
         engine_->Recognize(Decode(Render(c.name, c.font, c.text)), AccurateSettings())) {
      texts.push_back(line.text);
    }
    EXPECT_EQ(texts, c.expected);
  }
}

// An upside-down line is turned by the accurate settings (direction classifier) and
// read; the fast settings read a smaller copy of the picture.
TEST_F(EngineTest, TurnsUpsideDownLinesAndReadsFast) {
  const fs::path upright = Render("upright", "DejaVu Sans 14", "Please quote the invoice number.");
  const fs::path turned = *dir_ / "turned.png";
  ASSERT_TRUE(test::Run({"convert", upright.string(), "-rotate", "180", turned.string()}));
  const std::string expected = "Please quote the invoice number.";
  EXPECT_EQ(EngineText(engine_->Recognize(Decode(turned), AccurateSettings())), expected);
  EXPECT_EQ(EngineText(engine_->Recognize(Decode(upright), FastSettings())), expected);
  EXPECT_LT(FastSettings().maxSide, AccurateSettings().maxSide);
  EXPECT_FALSE(FastSettings().classifyDirection);
}

TEST_F(EngineTest, AnEmptyOrBlankPictureHasNoLines) {
  EXPECT_TRUE(engine_->Recognize(Picture{}, AccurateSettings()).empty());
  Picture blank{64, 48, std::vector<std::uint8_t>(64 * 48 * 3, 255)};
  EXPECT_TRUE(engine_->Recognize(blank, AccurateSettings()).empty());
  Picture inconsistent{64, 48, std::vector<std::uint8_t>(10, 255)};  // too few bytes
  EXPECT_TRUE(engine_->Recognize(inconsistent, AccurateSettings()).empty());
  Picture onePixel{1, 1, {0, 0, 0}};
  EXPECT_TRUE(engine_->Recognize(onePixel, AccurateSettings()).empty());
}

// The spaces of a reading built by hand: characters four steps (32 pixels) apart in a
// band of 40 pixels, with an ink gap of the given width between each character and the
// one before it (none where 0). Between Chinese characters only a typed double space
// (more than half the band) is a space; the recogniser's own spaces in a row make one,
// and at the line's ends none.
// Next to marks a gap is a space only when it is as wide as the line's spaces between
// words ("std::vector" in code stays whole, a space after "said:" stays), or, on a
// line without such spaces, more than half the band.
TEST(WordSpacesTest, SpacesFromInkGaps) {
  constexpr double kPixelsPerStep = 8;
  constexpr int kBand = 40;
  struct Case {
    const char* name;
    std::vector<std::string> chars;
    std::vector<int> gaps;  // before each character; the first's is unused
    const char* expected;
  };
  const Case cases[] = {
      {"menu double space", {"设", "置", "网", "络"}, {0, 0, 26, 0}, "设置 网络"},
      {"typed single space", {"设", "置", "网", "络"}, {0, 0, 16, 0}, "设置网络"},
      {"running text", {"设", "置", "网", "络"}, {0, 0, 10, 0}, "设置网络"},
      {"two recognised spaces", {"a", " ", " ", "b"}, {0, 0, 0, 0}, "a b"},
      {"recognised spaces at the ends", {" ", "N", "A", "M", "E", " "}, {0, 0, 3, 3, 3, 0}, "NAME"},
      {"recognised spaces alone", {" ", " "}, {0, 0}, ""},
      {"monospaced marks in a run",
       {"s", "t", "d", ":", ":", "v", "e", "c"},
       {0, 3, 3, 12, 16, 12, 3, 3},
       "std::vec"},
      {"monospaced marks apart",
       {"i", "f", "a", "a", "|", "|", "b", "b"},
       {0, 3, 34, 3, 34, 16, 34, 3},
       "if aa || bb"},
      {"a space after a mark in prose",
       {"I", "s", "a", "i", "d", ":", "“", "Y", "e", "s", "”"},
       {0, 14, 3, 3, 3, 2, 13, 2, 3, 3, 2},
       "I said: “Yes”"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineReading reading;
    reading.pixelsPerStep = kPixelsPerStep;
    reading.height = 48;
    reading.bandHeight = kBand;
    for (size_t i = 0; i < c.chars.size(); ++i) {
      RecognizedChar rc;
      rc.utf8 = c.chars[i];
      rc.code = DecodeUtf8(rc.utf8);
      rc.score = 0.9f;
      rc.firstStep = rc.lastStep = static_cast<int>(4 * i + 2);
      reading.chars.push_back(rc);
      // Halfway between this character's centre (32 i + 20 pixels) and the one before.
      const int middle = static_cast<int>(32 * i + 4), gap = c.gaps[i];
      if (i > 0 && gap > 0) reading.gaps.push_back({middle - gap / 2, middle + (gap + 1) / 2});
    }
    EXPECT_EQ(LineText(reading), c.expected);
  }
}

// The gaps that word spaces are read from lie in the band of the letters: a line drawn
// below them (an underline, the underscores of "__init__") with more ink per row but
// less in all does not take the band's place, where its breaks would be the only gaps.
// Five letters as blocks of 10 x 24 pixels, a word gap between the third and fourth.
TEST(WordSpacesTest, InkGapsAreMeasuredInTheLettersBand) {
  const std::vector<InkGap> letterGaps = {{20, 24}, {34, 38}, {48, 68}, {78, 82}};
  struct Case {
    const char* name;
    int lineTop;  // the line's first row; no line when 0
    int bandHeight;
    std::vector<InkGap> gaps;
  };
  const Case cases[] = {
      {"letters alone", 0, 24, letterGaps},
      {"a heavier line below, apart", 38, 24, letterGaps},
      {"a line touching the letters", 34, 27, {{48, 60}}},  // one band; the line fills gaps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat crop(48, 110, CV_8UC3, cv::Scalar(255, 255, 255));
    for (int x : {10, 24, 38, 68, 82}) {
      cv::rectangle(crop, cv::Rect(x, 10, 10, 24), cv::Scalar(0, 0, 0), cv::FILLED);
    }
    if (c.lineTop > 0) {
      cv::rectangle(crop, cv::Rect(10, c.lineTop, 30, 3), cv::Scalar(0, 0, 0), cv::FILLED);
      cv::rectangle(crop, cv::Rect(60, c.lineTop, 32, 3), cv::Scalar(0, 0, 0), cv::FILLED);
    }
    LineReading reading;
    MeasureInkGaps(crop, &reading);
    EXPECT_EQ(reading.bandHeight, c.bandHeight);
    ASSERT_EQ(reading.gaps.size(), c.gaps.size());
    for (size_t i = 0; i < c.gaps.size(); ++i) {
      EXPECT_EQ(reading.gaps[i].start, c.gaps[i].start) << i;
      EXPECT_EQ(reading.gaps[i].end, c.gaps[i].end) << i;
    }
  }
}

// A folder that lacks one of the four files, or holds a broken one, loads no engine,
// and the message names the file.
TEST(EngineLoadTest, AMissingOrBrokenFileIsNamed) {
  const fs::path dir =
      fs::temp_directory_path() / ("sorvanel_models_" + std::to_string(::getpid()));
  const char* files[] = {"ch_PP-OCRv4_det_infer.onnx", "ch_PP-OCRv4_rec_infer.onnx",
                         "ch_ppocr_mobile_v2.0_cls_infer.onnx", "ppocr_keys_v1.txt"};
  for (const char* missing : files) {
    SCOPED_TRACE(missing);
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* file : files) {
      if (file != missing) fs::create_symlink(fs::path(kBuildModelsDir) / file, dir / file);
    }
    std::string error;
    EXPECT_EQ(OcrEngine::Load(dir.string(), &error), nullptr);
    EXPECT_NE(error.find(missing), std::string::npos) << error;
  }
  for (const char* broken : {"ch_PP-OCRv4_det_infer.onnx", "ch_PP-OCRv4_rec_infer.onnx"}) {
    SCOPED_TRACE(broken);
    fs::remove(dir / broken);
    WriteBytes(dir / broken, "not a model");
    fs::remove(dir / "ppocr_keys_v1.txt");
    fs::create_symlink(fs::path(kBuildModelsDir) / "ppocr_keys_v1.txt", dir / "ppocr_keys_v1.txt");
    std::string error;
    EXPECT_EQ(OcrEngine::Load(dir.string(), &error), nullptr);
    EXPECT_NE(error.find(broken), std::string::npos) << error;
    fs::remove(dir / broken);
    fs::create_symlink(fs::path(kBuildModelsDir) / broken, dir / broken);
  }
  // A dictionary that does not match the recogniser's classes.
  fs::remove(dir / "ppocr_keys_v1.txt");
  WriteBytes(dir / "ppocr_keys_v1.txt", "a\nb\nc\n");
  std::string error;
  EXPECT_EQ(OcrEngine::Load(dir.string(), &error), nullptr);
  EXPECT_NE(error.find("ppocr_keys_v1.txt"), std::string::npos) << error;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvanel::engine
