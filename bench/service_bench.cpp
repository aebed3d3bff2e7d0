// The local recognition service and its engine, side by side with the tesseract command
// (chi_sim+eng) on the same pictures, rendered at start:
//   BM_Tesseract/<picture>        the tesseract command, one thread (OMP_THREAD_LIMIT=1)
//   BM_Engine/<picture>           decoding and recognition in process (a call alone reads
//                                 its lines on the idle second core too)
//   BM_Service/<picture>          the client's RecognizeText (accurate) against
//                                 sorvanel-service with one worker: the whole road
//   BM_ServiceThroughput/workers  two clients at once against 1 or 2 workers
// Each recognition reports its character error rate in percent over the rendered text:
// "cer" with blanks left out, "cer_sp" with each run of blanks counted as one blank. The service
// with 2 workers reports its peak resident memory ("peak_MiB"), as does
//   BM_ServiceTallPage            two clients at once, each sending a 1080 x 4000 page, against
//                                 a service of its own with 2 workers
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_texts.h"
#include "client/access_token.h"
#include "client/service_config.h"
#include "client/text_extraction.h"
#include "client/text_recognition.h"
#include "encoding/charset.h"
#include "engine/model_paths.h"
#include "engine/ocr_engine.h"
#include "picture/picture.h"
#include "service/accepted_keys.h"
#include "tests/engine/engine_test_support.h"
#include "tests/picture/test_pictures.h"
#include "tests/service/service_process.h"

namespace {

using sorvanel::Text;
using sorvanel::engine::OcrEngine;
using sorvanel::test::ServiceProcess;
using sorvanel::test::TemporaryFolder;

struct BenchPicture {
  const char* name;
  std::string text;  // what was rendered, lines separated by "\n"
  int points;
  bool noisy;  // grain over the whole picture, as a photographed or dithered screen has
  std::string path;
};

std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += (i ? "\n" : "") + line;
  return text;
}

TemporaryFolder& Folder() {
  static TemporaryFolder folder;
  return folder;
}

std::vector<BenchPicture>& Pictures() {
  static std::vector<BenchPicture> pictures = [] {
    std::vector<BenchPicture> list = {
        {"ui_small",
         "File Edit View Window Help\nSave changes to 季度报告.docx before closing?\n"
         "设置 网络 代理服务器 端口 8080\nCancel  Don't Save  Save",
         10, false, ""},
        {"chinese",
         Repeat("中华人民共和国国家标准规定了汉字信息交换用的基本图形字符集", 4) +
             "\n光学字符识别把图片中的文字转换成可以编辑的文本。",
         16, false, ""},
        {"english",
         "The quick brown fox jumps over the lazy dog.\nPayment by bank transfer within 30 "
         "days of the invoice date.\nPlease quote the order number on every letter.",
         14, false, ""},
        {"screenshot_1mb", sorvanel::bench::OrderTable(), 13, true, ""},
    };
    for (BenchPicture& picture : list) {
      picture.path = Folder().File(std::string(picture.name) + ".png");
      sorvanel::test::RenderText(picture.text, picture.path, picture.points);
      if (picture.noisy) {
        const std::string command =
            "convert '" + picture.path + "' -attenuate 0.25 +noise Gaussian '" + picture.path + "'";
        if (std::system(command.c_str()) != 0) picture.path.clear();
      }
    }
    return list;
  }();
  return pictures;
}

std::string WithoutBlanks(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return c == ' ' || c == '\n' || c == '\t'; }),
             text.end());
  return text;
}

// The character error rates of a reading, in percent.
void ReportErrors(benchmark::State& state, const std::string& expected, const std::string& read) {
  using sorvanel::engine_test::CharacterErrorRate;
  using sorvanel::engine_test::Normalized;
  state.counters["cer"] = 100 * CharacterErrorRate(WithoutBlanks(expected), WithoutBlanks(read));
  state.counters["cer_sp"] = 100 * CharacterErrorRate(Normalized(expected), Normalized(read));
}

std::string RunTesseract(const std::string& path) {
  const std::string command =
      "OMP_THREAD_LIMIT=1 tesseract '" + path + "' stdout -l chi_sim+eng 2>/dev/null";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

void BM_Tesseract(benchmark::State& state) {
  const BenchPicture& picture = Pictures()[state.range(0)];
  state.SetLabel(picture.name);
  std::string output;
  for (auto _ : state) output = RunTesseract(picture.path);
  ReportErrors(state, picture.text, output);
}

const OcrEngine* Engine() {
  static const std::unique_ptr<OcrEngine> engine =
      OcrEngine::Load(sorvanel::engine::kBuildModelsDir, nullptr);
  return engine.get();
}

void BM_Engine(benchmark::State& state) {
  const BenchPicture& picture = Pictures()[state.range(0)];
  state.SetLabel(picture.name);
  if (Engine() == nullptr) return state.SkipWithError("the models did not load");
  const std::string bytes = sorvanel::test::ReadBytes(picture.path);
  std::string output;
  for (auto _ : state) {
    const auto decoded = sorvanel::DecodePicture(bytes);
    if (!decoded) return state.SkipWithError("the picture did not decode");
    output.clear();
    for (const auto& line : Engine()->Recognize(*decoded, sorvanel::engine::AccurateSettings())) {
      output += line.text + "\n";
    }
  }
  ReportErrors(state, picture.text, output);
}

// The most resident memory the process has had (VmHWM), in KiB; 0 when unknown.
long PeakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// A service with `workers` workers, started once for the whole run.
ServiceProcess& Service(int workers) {
  static TemporaryFolder states[3];
  static std::unique_ptr<ServiceProcess> services[3];
  if (!services[workers]) {
    services[workers] = std::make_unique<ServiceProcess>(
        states[workers].path(), std::vector<std::string>{"--workers", std::to_string(workers)});
  }
  return *services[workers];
}

// Points the client at the service and fetches a token.
Text Connect(ServiceProcess& service) {
  sorvanel::ServiceConfig config = sorvanel::DefaultServiceConfig();
  config.host = service.host();
  config.caFile = service.caFile();
  sorvanel::SetServiceConfig(config);
  return sorvanel::FetchAccessToken(sorvanel::service::kDemoApiKey,
                                    sorvanel::service::kDemoSecretKey);
}

void BM_Service(benchmark::State& state) {
  const BenchPicture& picture = Pictures()[state.range(0)];
  state.SetLabel(picture.name);
  ServiceProcess& service = Service(1);
  if (!service.listening()) return state.SkipWithError("the service did not start");
  const Text token = Connect(service);
  std::string output;
  for (auto _ : state) {
    const Text reply = sorvanel::RecognizeText(1, token, picture.path);
    output = sorvanel::ExtractRecognizedText(reply).str();
  }
  // The extraction's lines are in code page 936 and end with CR LF.
  std::string utf8 = sorvanel::AnsiToUtf8(Text(output)).bytes();
  utf8.erase(std::remove(utf8.begin(), utf8.end(), '\r'), utf8.end());
  ReportErrors(state, picture.text, utf8);
}

// Two clients at once; the service and the token are set up by the first thread before
// the threads start their loops together.
void BM_ServiceThroughput(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  static ServiceProcess* service = nullptr;
  static Text token;
  if (state.thread_index() == 0) {
    service = &Service(workers);
    if (service->listening()) token = Connect(*service);
  }
  const std::string& path = Pictures()[2].path;
  for (auto _ : state) benchmark::DoNotOptimize(sorvanel::RecognizeText(1, token, path));
  state.SetItemsProcessed(state.iterations());
  if (token.empty()) state.SkipWithError("the service did not start");
  if (state.thread_index() == 0 && workers == 2) {
    state.counters["peak_MiB"] = static_cast<double>(PeakResidentKiB(service->pid())) / 1024;
  }
}

// A long capture: 264 lines of small English text, 1080 x about 4000 pixels.
const std::string& TallPage() {
  static const std::string path = [] {
    std::string text;
    for (int i = 0; i < 88; ++i) text += (i ? "\n" : "") + Pictures()[2].text;
    return sorvanel::test::Render(Folder().path(), "tall_page", "DejaVu Sans 9", text,
                                  {"--width=795", "--wrap=word"})
        .string();
  }();
  return path;
}

void BM_ServiceTallPage(benchmark::State& state) {
  static TemporaryFolder folder;
  static std::unique_ptr<ServiceProcess> service;
  static Text token;
  if (state.thread_index() == 0 && !service) {
    service =
        std::make_unique<ServiceProcess>(folder.path(), std::vector<std::string>{"--workers", "2"});
    if (service->listening()) token = Connect(*service);
  }
  const std::string& path = TallPage();
  Text reply;
  for (auto _ : state) reply = sorvanel::RecognizeText(1, token, path);
  state.SetItemsProcessed(state.iterations());
  if (token.empty() || path.empty()) return state.SkipWithError("the service did not start");
  const std::string text = sorvanel::ExtractRecognizedText(reply).str();
  state.counters["lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
  if (state.thread_index() == 0) {
    state.counters["peak_MiB"] = static_cast<double>(PeakResidentKiB(service->pid())) / 1024;
  }
}

void PictureArguments(benchmark::internal::Benchmark* benchmark) {
  for (size_t i = 0; i < Pictures().size(); ++i) benchmark->Arg(static_cast<int>(i));
}

BENCHMARK(BM_Tesseract)->Apply(PictureArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Engine)->Apply(PictureArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Service)->Apply(PictureArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServiceThroughput)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Threads(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ServiceTallPage)
    ->Threads(2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
