// The engine on the reading set (tests/engine/reading_set.h): per class, the share of
// characters read wrongly in reading order and regardless of order stays within its
// bound. The measures themselves first, on texts whose scores are known.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/model_paths.h"
#include "engine/ocr_engine.h"
#include "picture/picture.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/reading_scores.h"
#include "tests/engine/reading_set.h"
#include "tests/picture/test_pictures.h"

namespace sorvanel::reading_test {
namespace {

namespace fs = std::filesystem;

TEST(ReadingScoresTest, TellOrderFromRecognition) {
  struct Case {
    const char* name;
    const char* truth;
    const char* read;
    long ordered, unordered, length;
  };
  const Case cases[] = {
      {"same text", "Name  Size\nfoo  1 kB", "Name Size\nfoo 1 kB", 0, 0, 14},
      {"white space of any kind ignored", "设置 网络", "设置\u3000网\t络\n", 0, 0, 4},
      {"columns read one after the other", "ab  12\ncd  34", "ab\ncd\n12\n34", 4, 0, 8},
      {"one character wrong", "std::vector", "std: :yector", 1, 1, 11},
      {"a character lost", "__init__", "_init__", 1, 1, 8},
      {"extra characters", "abc", "abcdd", 2, 2, 3},
      {"nothing read", "发票", "", 2, 2, 2},
      {"empty truth", "", "x", 1, 1, 0},
      {"malformed UTF-8 counts by byte", "a", "a\xE4\xB8", 2, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Errors e = Score(c.truth, c.read);
    EXPECT_EQ(e.ordered, c.ordered);
    EXPECT_EQ(e.unordered, c.unordered);
    EXPECT_EQ(e.length, c.length);
  }
  Errors sum = Score("ab", "ba");
  sum += Score("", "");
  EXPECT_DOUBLE_EQ(sum.OrderedRate(), 1.0);
  EXPECT_DOUBLE_EQ(sum.UnorderedRate(), 0.0);
  EXPECT_DOUBLE_EQ(Errors{}.OrderedRate(), 0.0);
}

class ReadingSetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::temp_directory_path() /
                        ("sorvanel_reading_set_" + std::to_string(::getpid())));
    fs::create_directories(*dir_);
    std::string error;
    pictures_ = new std::vector<SetPicture>(RenderReadingSet(*dir_, &error));
    ASSERT_FALSE(pictures_->empty()) << error;
    engine_ = engine::OcrEngine::Load(engine::kBuildModelsDir, &error).release();
    ASSERT_NE(engine_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete engine_;
    delete pictures_;
    fs::remove_all(*dir_);
    delete dir_;
  }

  static fs::path* dir_;
  static std::vector<SetPicture>* pictures_;
  static engine::OcrEngine* engine_;
};

fs::path* ReadingSetTest::dir_ = nullptr;
std::vector<SetPicture>* ReadingSetTest::pictures_ = nullptr;
engine::OcrEngine* ReadingSetTest::engine_ = nullptr;

// The bounds, in percent of the class's characters, leave a few characters' room above
// the rates measured (reading_bench prints them).
TEST_F(ReadingSetTest, EachClassReadsWithinItsBounds) {
  ASSERT_NE(engine_, nullptr);
  struct Bound {
    double ordered, unordered;
  };
  const std::map<std::string, Bound> bounds = {
      {"ui", {3.5, 3.5}},   {"table", {1, 1}},    {"prose", {0.6, 0.6}},
      {"page", {1.5, 1.5}}, {"code", {4.5, 4.5}}, {"heading", {3, 3}},
  };
  std::map<std::string, Errors> sums;
  std::string readings;
  for (const SetPicture& picture : *pictures_) {
    const std::optional<Picture> decoded = DecodePicture(test::ReadBytes(picture.path));
    ASSERT_TRUE(decoded.has_value()) << picture.name;
    const std::string read =
        engine_test::EngineText(engine_->Recognize(*decoded, engine::AccurateSettings()));
    const Errors e = Score(picture.truth, read);
    sums[picture.kind] += e;
    readings += "--- " + picture.name + " (" + std::to_string(e.ordered) + " ordered, " +
                std::to_string(e.unordered) + " unordered errors of " + std::to_string(e.length) +
                ")\n" + read + "\n";
  }
  for (const auto& [kind, bound] : bounds) {
    SCOPED_TRACE(kind);
    ASSERT_GT(sums[kind].length, 0);
    EXPECT_LE(100 * sums[kind].OrderedRate(), bound.ordered) << readings;
    EXPECT_LE(100 * sums[kind].UnorderedRate(), bound.unordered) << readings;
  }
}

// Two lines of a heading set so tightly that their characters overlap make one box of
// the detector: they are read apart, each whole. A single line whose rows thin out in
// the middle (strokes of "三" and "二") stays one line.
TEST_F(ReadingSetTest, ReadsTouchingLinesApart) {
  ASSERT_NE(engine_, nullptr);
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    double pitch;  // between the baselines, in pixels
  };
  const Case cases[] = {
      {"touching_lines", {"关于加强网络安全", "管理工作的通知"}, 31},
      {"thin_middle", {"三二三二一二三二三"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(*dir_, c.name, 400, 140);
    std::string truth;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      scene.Row(60 + c.pitch * i, Font{"Noto Sans CJK SC", 34, 700}, {{40, c.lines[i]}}, "#b00000");
      truth += std::string(c.lines[i]) + "\n";
    }
    const fs::path path = scene.Render();
    ASSERT_FALSE(path.empty());
    const std::optional<Picture> decoded = DecodePicture(test::ReadBytes(path));
    ASSERT_TRUE(decoded.has_value());
    const std::vector<engine::RecognizedLine> lines =
        engine_->Recognize(*decoded, engine::AccurateSettings());
    const std::string read = engine_test::EngineText(lines);
    EXPECT_EQ(lines.size(), c.lines.size()) << read;
    EXPECT_LE(Score(truth, read).OrderedRate(), 0.15) << read;
  }
}

}  // namespace
}  // namespace sorvanel::reading_test
