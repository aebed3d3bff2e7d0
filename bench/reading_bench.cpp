// The reading set (tests/engine/reading_set.h), or a folder of pictures of one's own,
// read by the engine in process and by the tesseract command (chi_sim+eng, --psm 6 and
// --psm 3, one thread: OMP_THREAD_LIMIT=1), scored in reading order and as multisets of
// characters (white space left out), per picture, per class and over all characters:
//   reading_bench [--keep DIR | --pictures DIR [--reuse]] [--only NAME,...] [--no-tesseract]
//                 [--models DIR]
// --keep renders into DIR and leaves there each picture with its truth
// (<name>.truth.txt) and readings (<name>.ours.txt, <name>.psm6.txt, <name>.psm3.txt);
// otherwise a temporary folder is used and removed. --pictures reads DIR/<class>/<name>.png
// against DIR/<class>/<name>.truth.txt instead (the hold-out set, bench/holdout/) and
// writes the readings beside them; with --reuse, tesseract's readings already there are
// taken again. --models reads with the models of another folder than the build's (float
// against 8-bit models). Exits non-zero when the set does not render or the engine does
// not load.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/model_paths.h"
#include "engine/ocr_engine.h"
#include "picture/picture.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/reading_scores.h"
#include "tests/engine/reading_set.h"
#include "tests/picture/test_pictures.h"

namespace {

namespace fs = std::filesystem;
using sorvanel::reading_test::Errors;

// The readers compared, in the columns' order.
const char* const kReaders[] = {"ours", "psm6", "psm3"};
constexpr size_t kReaderCount = std::size(kReaders);

struct Options {
  std::optional<fs::path> keep;
  std::optional<fs::path> pictures;
  std::vector<std::string> only;
  bool tesseract = true;
  bool reuse = false;
  std::string models = sorvanel::engine::kBuildModelsDir;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--keep" && i + 1 < argc) {
      options.keep = fs::path(argv[++i]);
    } else if (arg == "--pictures" && i + 1 < argc) {
      options.pictures = fs::path(argv[++i]);
    } else if (arg == "--reuse") {
      options.reuse = true;
    } else if (arg == "--only" && i + 1 < argc) {
      std::string list = argv[++i];
      for (size_t start = 0; start <= list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        options.only.push_back(list.substr(start, comma - start));
        start = comma + 1;
      }
    } else if (arg == "--models" && i + 1 < argc) {
      options.models = argv[++i];
    } else if (arg == "--no-tesseract") {
      options.tesseract = false;
    } else {
      return std::nullopt;
    }
  }
  if (options.keep && options.pictures) return std::nullopt;
  return options;
}

// The pictures of DIR/<class>/<name>.png that have a truth beside them, by class and name.
std::vector<sorvanel::reading_test::SetPicture> FolderPictures(const fs::path& dir) {
  std::vector<sorvanel::reading_test::SetPicture> pictures;
  std::error_code ec;
  for (const fs::directory_entry& kind : fs::directory_iterator(dir, ec)) {
    if (!kind.is_directory()) continue;
    for (const fs::directory_entry& file : fs::directory_iterator(kind.path(), ec)) {
      const fs::path truth = fs::path(file.path()).replace_extension(".truth.txt");
      if (file.path().extension() != ".png" || !fs::exists(truth)) continue;
      pictures.push_back({file.path().stem().string(), kind.path().filename().string(), file.path(),
                          sorvanel::test::ReadBytes(truth)});
    }
  }
  std::sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) {
    return std::tie(a.kind, a.name) < std::tie(b.kind, b.name);
  });
  return pictures;
}

// The standard output of `tesseract picture stdout -l chi_sim+eng --psm N`.
std::string Tesseract(const fs::path& picture, int psm) {
  const std::string command = "tesseract '" + picture.string() + "' stdout -l chi_sim+eng --psm " +
                              std::to_string(psm) + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

// Tesseract's reading with `psm`, taken from `saved` when asked to and it is there.
std::string TesseractReading(const fs::path& picture, int psm, const fs::path& saved, bool reuse) {
  if (reuse && fs::exists(saved)) return sorvanel::test::ReadBytes(saved);
  return Tesseract(picture, psm);
}

std::string Percent(const Errors& e, bool ordered) {
  char text[32];
  std::snprintf(text, sizeof text, "%7.2f", 100 * (ordered ? e.OrderedRate() : e.UnorderedRate()));
  return text;
}

void PrintRow(const std::string& name, const std::string& kind, const Errors (&e)[kReaderCount],
              size_t readers) {
  std::printf("%-20s %-8s %6ld", name.c_str(), kind.c_str(), e[0].length);
  for (size_t r = 0; r < readers; ++r) {
    std::printf(" | %s %s", Percent(e[r], true).c_str(), Percent(e[r], false).c_str());
  }
  std::printf("\n");
}

void PrintHeader(size_t readers) {
  std::printf("%-20s %-8s %6s", "picture", "class", "chars");
  for (size_t r = 0; r < readers; ++r) std::printf(" | %7s %7s", kReaders[r], "(free)");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::cerr << "usage: reading_bench [--keep DIR | --pictures DIR [--reuse]] [--only NAME,...] "
                 "[--no-tesseract] [--models DIR]\n";
    return 2;
  }
  ::setenv("OMP_THREAD_LIMIT", "1", 1);
  const fs::path dir = options->pictures.value_or(options->keep.value_or(
      fs::temp_directory_path() / ("sorvanel_reading_" + std::to_string(::getpid()))));
  fs::create_directories(dir);
  std::string error = "no pictures with truths in " + dir.string();
  const auto pictures = options->pictures ? FolderPictures(dir)
                                          : sorvanel::reading_test::RenderReadingSet(dir, &error);
  const bool keep = options->keep || options->pictures;
  auto engine = sorvanel::engine::OcrEngine::Load(options->models, &error);
  if (pictures.empty() || !engine) {
    std::cerr << "reading_bench: " << error << "\n";
    return 1;
  }
  const size_t readers = options->tesseract ? kReaderCount : 1;
  std::printf(
      "Order-sensitive and order-free (free) character error rates in %%, white space "
      "left out.\nours: the engine in process; psmN: tesseract -l chi_sim+eng --psm N, "
      "OMP_THREAD_LIMIT=1.\n\n");
  PrintHeader(readers);
  std::map<std::string, std::vector<Errors>> byClass;
  std::vector<std::string> classOrder;
  for (const auto& picture : pictures) {
    if (!options->only.empty() && std::find(options->only.begin(), options->only.end(),
                                            picture.name) == options->only.end()) {
      continue;
    }
    std::string readings[kReaderCount];
    const std::optional<sorvanel::Picture> decoded =
        sorvanel::DecodePicture(sorvanel::test::ReadBytes(picture.path));
    if (decoded) {
      readings[0] = sorvanel::engine_test::EngineText(
          engine->Recognize(*decoded, sorvanel::engine::AccurateSettings()));
    }
    const fs::path saved = picture.path.parent_path() / picture.name;
    if (options->tesseract) {
      readings[1] = TesseractReading(picture.path, 6, saved.string() + ".psm6.txt", options->reuse);
      readings[2] = TesseractReading(picture.path, 3, saved.string() + ".psm3.txt", options->reuse);
    }
    Errors errors[kReaderCount];
    if (byClass.find(picture.kind) == byClass.end()) {
      classOrder.push_back(picture.kind);
      byClass[picture.kind].resize(kReaderCount);
    }
    for (size_t r = 0; r < readers; ++r) {
      errors[r] = sorvanel::reading_test::Score(picture.truth, readings[r]);
      byClass[picture.kind][r] += errors[r];
      if (keep)
        sorvanel::test::WriteBytes(saved.string() + "." + kReaders[r] + ".txt", readings[r]);
    }
    if (options->keep) sorvanel::test::WriteBytes(saved.string() + ".truth.txt", picture.truth);
    PrintRow(picture.name, picture.kind, errors, readers);
    std::fflush(stdout);
  }
  std::printf("\n");
  PrintHeader(readers);
  Errors all[kReaderCount];
  for (const std::string& kind : classOrder) {
    Errors sums[kReaderCount];
    for (size_t r = 0; r < kReaderCount; ++r) {
      sums[r] = byClass[kind][r];
      all[r] += sums[r];
    }
    PrintRow("", kind, sums, readers);
  }
  PrintRow("", "all", all, readers);
  if (!keep) fs::remove_all(dir);
  return 0;
}
