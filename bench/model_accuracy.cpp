// Reads a fixed set of rendered pictures (none of them the quantisation's calibration
// pictures) with the engine loaded from each models folder named, and prints per
// picture and in total: the order-free character error (characters as a multiset,
// blanks left out), the order-sensitive one (blanks left out), and the engine's
// processor time. Chooses between float and 8-bit models:
//
//   model_accuracy FOLDER... (each with the engine's four files, under its names)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/ocr_engine.h"
#include "picture/picture.h"
#include "tests/engine/engine_test_support.h"
#include "tests/picture/test_pictures.h"

namespace {

using sorvanel::engine_test::CharacterErrorRate;

// `name` labels the row and names the rendered file. `font` is handed to the renderer. `text` is
// the truth the reading is scored against.
struct Sample {
  const char* name;
  const char* font;
  std::string text;
};

std::vector<Sample> Samples() {
  std::string page;
  const char* sentences[] = {
      "Recognition works best when the text is sharp and the lines are straight.",
      "Each request carries one picture; larger pictures are scaled before reading.",
      "The service answers with the lines in reading order and their scores.",
      "Numbers such as 3.14159, 2026-12-13 and 1,024 KB must survive intact.",
  };
  // The newline goes only between sentences, so the page has no leading or trailing blank line.
  // Sentence i % 4 repeats, so i = 4 gives the first sentence again.
  for (int i = 0; i < 24; ++i) page += std::string(i ? "\n" : "") + sentences[i % 4];
  std::string zh;
  const char* lines[] = {"本服务在本机上读取图片中的文字，不需要连接网络。",
                         "识别结果按阅读顺序返回，每一行附带置信度。",
                         "请在发票上注明订单编号，以便我们及时处理。"};
  for (int i = 0; i < 9; ++i) zh += std::string(i ? "\n" : "") + lines[i % 3];
  return {
      {"ui_small", "DejaVu Sans 10",
       "File Edit View Window Help\nSave changes to 季度报告.docx before closing?\n"
       "设置 网络 代理服务器 端口 8080\nCancel  Don't Save  Save"},
      {"english_page", "DejaVu Serif 10", page},
      {"english_large", "DejaVu Sans 18",
       "The quick brown fox jumps over the lazy dog.\nPayment by bank transfer within 30 "
       "days of the invoice date.\nPlease quote the order number on every letter."},
      {"chinese", "WenQuanYi Micro Hei 14", zh},
      {"code", "DejaVu Sans Mono 11",
       "for (size_t i = 0; i < n; ++i) total += values[i];\nreturn a && b ? x : -1;\n"
       "$ grep -rn \"TODO\" src/ | wc -l"},
      {"mixed", "WenQuanYi Micro Hei 12",
       "订单 SO784512 已发货 Shipped via express\n客户：华东贸易有限公司 total ¥1,234.50\n"
       "联系电话 021-6888 1234 转 806"},
  };
}

// Only ASCII space, newline and tab are removed. Other blanks, such as the full-width space, stay.
// These bytes never occur inside a multi-byte UTF-8 character, so those characters are left whole.
std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\t'; });
  return text;
}

// Counts the processor time of every thread in the process, so a recognition spread over threads
// can report more than its wall time.
double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MODELS_FOLDER...\n", argv[0]);
    return 2;
  }
  // Renderings go to a fixed folder under the temporary directory, which is overwritten on each
  // run and not removed.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "model_accuracy";
  std::filesystem::create_directories(dir);
  std::vector<Sample> samples = Samples();
  std::vector<std::string> bytes;
  // Each picture is rendered once and kept as bytes, so every models folder reads identical input.
  for (const Sample& s : samples) {
    const auto path = sorvanel::test::Render(dir, s.name, s.font, s.text);
    bytes.push_back(sorvanel::test::ReadBytes(path));
  }
  // The first folder that fails to load ends the program with 1, after the earlier folders'
  // results have been printed.
  for (int m = 1; m < argc; ++m) {
    std::string error;
    const auto engine = sorvanel::engine::OcrEngine::Load(argv[m], &error);
    if (!engine) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    double free = 0, ordered = 0, seconds = 0, chars = 0;
    std::printf("%s\n", argv[m]);
    for (size_t i = 0; i < samples.size(); ++i) {
      const auto picture = sorvanel::DecodePicture(bytes[i]);
      // Decoding happens before the clock starts, so only recognition is timed.
      const double start = ProcessorSeconds();
      std::string read;
      // Three calls are timed together and averaged; only the last reading is scored.
      for (int k = 0; k < 3; ++k) {
        read = sorvanel::engine_test::EngineText(
            engine->Recognize(*picture, sorvanel::engine::AccurateSettings()));
      }
      const double spent = (ProcessorSeconds() - start) / 3;
      // size() counts bytes, so a multi-byte character weighs more in the totals than an ASCII
      // one.
      const double n = static_cast<double>(WithoutBlanks(samples[i].text).size());
      const double f = sorvanel::engine_test::OrderFreeErrorRate(samples[i].text, read);
      const double o = CharacterErrorRate(WithoutBlanks(samples[i].text), WithoutBlanks(read));
      std::printf("  %-14s order-free %5.2f %%  ordered %5.2f %%  cpu %6.0f ms\n", samples[i].name,
                  100 * f, 100 * o, spent * 1e3);
      // The rates are weighted by length. For example, n 100 at 5 % adds 5 and n 300 at 1 % adds
      // 3, which gives a total of 8 / 400 = 2 %.
      free += f * n;
      ordered += o * n;
      chars += n;
      seconds += spent;
    }
    // The processor figure for "all" is the sum of each picture's average time per call.
    std::printf("  %-14s order-free %5.2f %%  ordered %5.2f %%  cpu %6.0f ms\n", "all",
                100 * free / chars, 100 * ordered / chars, seconds * 1e3);
  }
  return 0;
}
