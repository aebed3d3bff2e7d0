// One engine shared by four threads recognising at once reads each picture as it does
// alone (alone, a call reads its lines on two threads; four calls at once, each on
// its own). Run by the ThreadSanitizer configuration too (label "threads").
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/model_paths.h"
#include "engine/ocr_engine.h"
#include "picture/picture.h"
#include "tests/engine/engine_test_support.h"
#include "tests/picture/test_pictures.h"

namespace sorvanel::engine {
namespace {

namespace fs = std::filesystem;

bool SameLines(const std::vector<RecognizedLine>& a, const std::vector<RecognizedLine>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].text != b[i].text || a[i].average != b[i].average || a[i].min != b[i].min ||
        a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right ||
        a[i].bottom != b[i].bottom) {
      return false;
    }
  }
  return true;
}

TEST(EngineThreadsTest, FourThreadsShareOneEngine) {
  const fs::path dir =
      fs::temp_directory_path() / ("sorvanel_engine_threads_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string error;
  const std::unique_ptr<OcrEngine> engine = OcrEngine::Load(kBuildModelsDir, &error);
  ASSERT_NE(engine, nullptr) << error;
  const fs::path paths[] = {
      test::Render(dir, "english", "DejaVu Sans 14", "Payment by bank transfer\nwithin 30 days."),
      test::Render(dir, "chinese", "WenQuanYi Micro Hei 16", "会议将于下午三点举行。"),
  };
  std::vector<Picture> pictures;
  std::vector<std::vector<RecognizedLine>> alone;
  for (const fs::path& path : paths) {
    std::optional<Picture> picture = DecodePicture(test::ReadBytes(path));
    ASSERT_TRUE(picture.has_value()) << path;
    pictures.push_back(*picture);
    alone.push_back(engine->Recognize(*picture, AccurateSettings()));
    ASSERT_FALSE(alone.back().empty()) << path;
  }
  constexpr int kThreads = 4;
  constexpr int kRounds = 2;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Each thread starts with a different picture, so that both run at once.
        for (size_t k = 0; k < pictures.size(); ++k) {
          const size_t p = (k + t) % pictures.size();
          if (!SameLines(engine->Recognize(pictures[p], AccurateSettings()), alone[p]))
            ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvanel::engine
