// The engine against the tesseract command on document pages and screenshots rendered
// at start, in one run. For each picture: processor and wall time of the engine (a call
// alone, which lends work to the idle second core) and of `tesseract -l chi_sim+eng
// --psm 6` with one thread (OMP_THREAD_LIMIT=1, its language data loaded anew each
// run, as a command does; GNU time measures its peak memory), their ratio, the engine's time per
// stage, its models' multiply-adds and the rate achieved, the peak memory of each, and the
// order-free character error of each (characters as a multiset, blanks left out). Then the totals
// and the processor it ran on.
//
//   engine_speed [MODELS_FOLDER] [--runs N] [--picture NAME] [--engine-only]
//
// Defaults: the build's models, 3 runs, every picture. --picture keeps the pictures whose
// name contains NAME; --engine-only leaves the tesseract command out (to profile the
// engine alone).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_texts.h"
#include "engine/model_paths.h"
#include "engine/ocr_engine.h"
#include "picture/picture.h"
#include "tests/engine/engine_test_support.h"
#include "tests/picture/test_pictures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using sorvanel::engine::RecognitionStats;

struct Sample {
  std::string name;
  std::string font;
  std::string text;
  std::vector<std::string> options;  // pango-view's
  bool grain = false;                // noise over it, as a photographed screen has
};

std::string Lines(const std::vector<std::string>& lines, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "\n" : "") + lines[i % lines.size()];
  return text;
}

std::vector<Sample> Samples() {
  const std::vector<std::string> english = {
      "Recognition works best when the text is sharp and the lines are straight.",
      "Each request carries one picture; larger pictures are read in tiles at their scale.",
      "The service answers with the lines in reading order and the score of each.",
      "Numbers such as 3.14159, 2026-12-13 and 1,024 KB must survive the reading intact.",
      "Please quote the order number on every letter, e-mail or telephone call to us."};
  const std::vector<std::string> chinese = {
      "本服务在本机上读取图片中的文字，不需要连接网络，也不会把图片发送到别处。",
      "识别结果按阅读顺序返回，每一行附带置信度，便于调用方筛选可靠的内容。",
      "请在发票上注明订单编号和联系人电话，以便我们及时核对并安排发货。"};
  return {
      {"english_page", "DejaVu Serif 11", Lines(english, 40), {}},
      {"chinese_page", "WenQuanYi Micro Hei 12", Lines(chinese, 30), {}},
      {"screenshot_1mb", "DejaVu Sans 13", sorvanel::bench::OrderTable(), {}, true},
      {"ui_small",
       "DejaVu Sans 9",
       "File  Edit  View  Window  Help\nSave changes to 季度报告.docx before closing?\n"
       "设置  网络  代理服务器  端口 8080\nCancel    Don't Save    Save",
       {}},
      {"code",
       "DejaVu Sans Mono 10",
       Lines({"for (size_t i = 0; i < values.size(); ++i) total += values[i] * weights[i];",
              "if (result == nullptr || count > limit) return std::nullopt;  // nothing to read",
              "$ grep -rn \"TODO\" src/ | sort -k2 | head -20 > todo.txt"},
             24),
       {}},
      // pango-view's width is in points: 795 of them are 1060 pixels at 96 dots an inch.
      {"tall_capture_1080x4000",
       "DejaVu Sans 9",
       Lines(english, 265),
       {"--width=795", "--wrap=word"}},
  };
}

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Forgets the process's peak memory (Linux's clear_refs), so that the next reading of
// VmHWM is the peak since.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

struct Run {
  double cpu = 0, wall = 0, peakMiB = 0, error = 0;
};

// One run of the tesseract command: its processor time, wall time and peak memory. GNU
// time runs it, so that its peak is its own: a child spawned straight from this process
// would count this process's memory as its own until it runs the new program.
Run Tesseract(const std::string& picture, const std::string& textFile,
              const std::string& timeFile) {
  const char* args[] = {"/usr/bin/time",
                        "-f",
                        "%M",
                        "-o",
                        timeFile.c_str(),
                        "tesseract",
                        picture.c_str(),
                        textFile.c_str(),
                        "-l",
                        "chi_sim+eng",
                        "--psm",
                        "6",
                        nullptr};
  std::vector<std::string> env = {"OMP_THREAD_LIMIT=1"};
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run run;
  const double start = Seconds(CLOCK_MONOTONIC);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, const_cast<char**>(args), envp.data()) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);  // its time includes tesseract's, which it waited for
    run.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
              usage.ru_stime.tv_usec * 1e-6;
    run.peakMiB = std::atof(sorvanel::test::ReadBytes(timeFile).c_str()) / 1024.0;
  }
  run.wall = Seconds(CLOCK_MONOTONIC) - start;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

std::string ProcessorName() {
  std::ifstream info("/proc/cpuinfo");
  std::string name, flags;
  for (std::string line; std::getline(info, line);) {
    if (name.empty() && line.rfind("model name", 0) == 0) name = line.substr(line.find(':') + 2);
    if (flags.empty() && line.rfind("flags", 0) == 0) flags = line;
  }
  for (const char* f : {" avx2", " avx512f", " avx512_vnni", " amx_int8"}) {
    if (flags.find(std::string(f) + " ") != std::string::npos) name += std::string(",") + f;
  }
  return name;
}

Run Median(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.cpu < b.cpu; });
  return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string models = sorvanel::engine::kBuildModelsDir;
  int runs = 3;
  std::string only;
  bool engineOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::string(argv[i]) == "--picture" && i + 1 < argc)
      only = argv[++i];
    else if (std::string(argv[i]) == "--engine-only")
      engineOnly = true;
    else
      models = argv[i];
  }
  std::string error;
  const auto engine = sorvanel::engine::OcrEngine::Load(models, &error);
  if (!engine) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / "engine_speed";
  fs::create_directories(dir);
  std::printf("processor: %s; models: %s; median of %d runs\n", ProcessorName().c_str(),
              models.c_str(), runs);
  std::printf(
      "%-24s %9s | %7s %7s %6s %6s %5s | %6s %6s %6s %6s %3s %6s %5s | %7s %7s %5s %5s "
      "| %5s\n",
      "picture", "size", "cpu_ms", "wall_ms", "MiB", "err%", "lines", "det_ms", "cls_ms", "rec_ms",
      "rest", "dp", "GMAC", "G/s", "tess_ms", "t_wall", "t_MiB", "t_err", "ratio");
  double engineCpu = 0, tesseractCpu = 0;
  for (const Sample& s : Samples()) {
    if (s.name.find(only) == std::string::npos) continue;
    fs::path path = sorvanel::test::Render(dir, s.name, s.font, s.text, s.options);
    if (s.grain) {
      const std::string noisy = (dir / (s.name + "_grain.png")).string();
      if (sorvanel::test::Run({"convert", path.string(), "-seed", "7", "-attenuate", "0.25",
                               "+noise", "Gaussian", noisy})) {
        path = noisy;
      }
    }
    const std::string bytes = sorvanel::test::ReadBytes(path);
    const auto picture = sorvanel::DecodePicture(bytes);
    if (!picture) {
      std::fprintf(stderr, "%s: not rendered\n", s.name.c_str());
      return 1;
    }
    std::vector<Run> ours, theirs;
    RecognitionStats stats;
    for (int r = 0; r < runs; ++r) {
      ResetPeak();
      Run run;
      const double c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), w0 = Seconds(CLOCK_MONOTONIC);
      const auto decoded = sorvanel::DecodePicture(bytes);
      std::string text;
      for (const auto& line :
           engine->Recognize(*decoded, sorvanel::engine::AccurateSettings(), &stats)) {
        text += line.text + "\n";
      }
      run.cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
      run.wall = Seconds(CLOCK_MONOTONIC) - w0;
      run.peakMiB = PeakMiB();
      run.error = sorvanel::engine_test::OrderFreeErrorRate(s.text, text);
      ours.push_back(run);
      if (engineOnly) {
        theirs.push_back(run);
        continue;
      }
      const std::string out = (dir / (s.name + "_tesseract")).string();
      Run t = Tesseract(path.string(), out, out + ".time");
      t.error = sorvanel::engine_test::OrderFreeErrorRate(s.text,
                                                          sorvanel::test::ReadBytes(out + ".txt"));
      theirs.push_back(t);
    }
    const Run o = Median(ours), t = Median(theirs);
    const double macs =
        stats.detectionMultiplyAdds + stats.classifierMultiplyAdds + stats.recognitionMultiplyAdds;
    const double rest = stats.totalSeconds - stats.detectionSeconds - stats.classifierSeconds -
                        stats.recognitionSeconds;
    std::printf(
        "%-24s %4dx%-4d | %7.0f %7.0f %6.0f %6.2f %5d | %6.0f %6.0f %6.0f %6.0f %3d %6.1f "
        "%5.1f | %7.0f %7.0f %5.0f %5.2f | %5.2f\n",
        s.name.c_str(), picture->width, picture->height, o.cpu * 1e3, o.wall * 1e3, o.peakMiB,
        100 * o.error, stats.lines, stats.detectionSeconds * 1e3, stats.classifierSeconds * 1e3,
        stats.recognitionSeconds * 1e3, rest * 1e3, stats.detectionPasses, macs / 1e9,
        macs / o.cpu / 1e9, t.cpu * 1e3, t.wall * 1e3, t.peakMiB, 100 * t.error, o.cpu / t.cpu);
    engineCpu += o.cpu;
    tesseractCpu += t.cpu;
  }
  std::printf("total processor time: engine %.0f ms, tesseract %.0f ms, ratio %.2f\n",
              engineCpu * 1e3, tesseractCpu * 1e3, engineCpu / tesseractCpu);
  return 0;
}
