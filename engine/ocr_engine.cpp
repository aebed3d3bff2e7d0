#include "engine/ocr_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/internal/direction_classifier.h"
#include "engine/internal/dividers.h"
#include "engine/internal/line_assembly.h"
#include "engine/internal/line_crop.h"
#include "engine/internal/line_fit.h"
#include "engine/internal/line_split.h"
#include "engine/internal/reading_order.h"
#include "engine/internal/text_detector.h"
#include "engine/internal/text_recognizer.h"

namespace sorvanel::engine {
namespace {

constexpr char kDetectionModel[] = "ch_PP-OCRv4_det_infer.onnx";
constexpr char kRecognitionModel[] = "ch_PP-OCRv4_rec_infer.onnx";
// The float recogniser, beside the 8-bit one in the models folder, for processors
// without VNNI (scripts/quantize_model.py says why).
constexpr char kFloatRecognitionModel[] = "ch_PP-OCRv4_rec_infer_float.onnx";
constexpr char kDirectionModel[] = "ch_ppocr_mobile_v2.0_cls_infer.onnx";
constexpr char kDictionary[] = "ppocr_keys_v1.txt";

// Lines whose characters score under this on average are mostly guesses (noise,
// pictures, hatching): PP-OCR's drop_score.
constexpr double kMinLineScore = 0.5;
// Lines read upright with a mean score of at least this are upright: only the others
// may be turned, and go to the direction classifier. Nearly every upright line of the
// engine's tests and benchmarks reads at 0.93 or more (a few at 0.86 to 0.89); a line
// read upside down scores near 0.5.
constexpr double kDoubtfulScore = 0.9;
// The accurate endpoints read pictures up to 2000 pixels on the longest side: a
// screenshot or a phone's page photo keeps its small text.
constexpr int kAccurateMaxSide = 2000;
// The fast endpoint reads at most 960 (PP-OCR's own default), a quarter of the pixels,
// enough for text of ordinary size.
constexpr int kFastMaxSide = 960;
// The models' multiply-adds (scripts/model_macs.py): the detector's per input pixel,
// the recogniser's per input column (at its height of 48), the classifier's per line.
constexpr double kDetectorMultiplyAddsPerPixel = 5620;
constexpr double kRecognizerMultiplyAddsPerColumn = 2.163e6;
constexpr double kClassifierMultiplyAddsPerLine = 16.3e6;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

RecognitionSettings AccurateSettings() { return {kAccurateMaxSide, true, true}; }
RecognitionSettings FastSettings() { return {kFastMaxSide, false, false}; }

struct OcrEngine::Models {
  std::unique_ptr<TextDetector> detector;
  std::unique_ptr<DirectionClassifier> classifier;
  std::unique_ptr<TextRecognizer> recognizer;
  // Calls of Recognize in progress, and the processor's cores: a call alone on a
  // machine of several cores reads its lines on two threads.
  std::atomic<int> inFlight{0};
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
};

namespace {

// Whether the processor adds products of bytes into 32 bits (VNNI). Without it the
// runtime adds two products of an 8-bit activation and an 8-bit weight into 16 bits with
// saturation (VPMADDUBSW), which full 8-bit weights overflow; other processors' integer
// products do not saturate.
bool AddsBytesWithoutSaturation() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx512vnni") || __builtin_cpu_supports("avxvnni");
#else
  return true;
#endif
}

// The recogniser of `dir` for this processor (see OcrEngine::Load).
std::filesystem::path RecognitionModel(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!AddsBytesWithoutSaturation() &&
      std::filesystem::is_regular_file(dir / kFloatRecognitionModel, ec))
    return dir / kFloatRecognitionModel;
  return dir / kRecognitionModel;
}

// Counts a call of Recognize in progress for as long as it lives.
class InFlight {
 public:
  explicit InFlight(std::atomic<int>* count) : count_(count) { count_->fetch_add(1); }
  ~InFlight() { count_->fetch_sub(1); }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

 private:
  std::atomic<int>* count_;
};

LineBox Hull(const Quad& q) {
  return {std::min({q[0].x, q[1].x, q[2].x, q[3].x}), std::min({q[0].y, q[1].y, q[2].y, q[3].y}),
          std::max({q[0].x, q[1].x, q[2].x, q[3].x}), std::max({q[0].y, q[1].y, q[2].y, q[3].y})};
}

// The shortest divider worth finding among the lines `placed`: one that could part
// blocks of a few rows (reading_order.h), kDividerRows median line heights long.
constexpr float kDividerRows = 2.f;
int DividerLength(const std::vector<PlacedReading>& placed) {
  if (placed.empty()) return 0;
  std::vector<float> heights;
  for (const PlacedReading& p : placed) heights.push_back(p.box.bottom - p.box.top);
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return std::max(1, static_cast<int>(kDividerRows * heights[heights.size() / 2]));
}

// Reads `crops` into *stats' recognition time and multiply-adds.
std::vector<LineReading> ReadCrops(const std::vector<cv::Mat>& crops,
                                   const TextRecognizer& recognizer,
                                   const std::function<bool()>& helperWanted,
                                   RecognitionStats* stats) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<LineReading> readings = recognizer.Read(crops, helperWanted);
  stats->recognitionSeconds += SecondsSince(start);
  for (const cv::Mat& crop : crops) {
    stats->recognitionMultiplyAdds +=
        kRecognizerMultiplyAddsPerColumn * recognizer.InputWidth(crop);
  }
  return readings;
}

// The reading of each box, in the boxes' order. Only a line whose reading leaves a
// doubt (a mean score under kDoubtfulScore: a line read upside down scores low) goes to
// the classifier; one that it finds upside down is read turned too, and the better
// reading stays: the classifier errs on short or symmetric lines ("}", "ISO").
// `classifier` is null when no line is to be classified.
std::vector<LineReading> ReadBoxes(const cv::Mat& image, const std::vector<Quad>& boxes,
                                   const DirectionClassifier* classifier,
                                   const TextRecognizer& recognizer,
                                   const std::function<bool()>& helperWanted,
                                   RecognitionStats* stats) {
  const std::vector<cv::Mat> crops = CropLines(image, boxes);
  std::vector<LineReading> readings = ReadCrops(crops, recognizer, helperWanted, stats);
  if (classifier == nullptr) return readings;
  std::vector<size_t> doubtful;
  std::vector<cv::Mat> doubtfulCrops;
  for (size_t i = 0; i < readings.size(); ++i) {
    if (MeanScore(readings[i]) >= kDoubtfulScore) continue;
    doubtful.push_back(i);
    doubtfulCrops.push_back(crops[i]);
  }
  if (doubtful.empty()) return readings;
  const auto start = std::chrono::steady_clock::now();
  const std::vector<bool> upsideDown = classifier->FindUpsideDown(doubtfulCrops);
  stats->classifierSeconds += SecondsSince(start);
  stats->classifierMultiplyAdds += kClassifierMultiplyAddsPerLine * doubtfulCrops.size();
  std::vector<size_t> turned;  // the lines read turned
  std::vector<cv::Mat> turnedCrops;
  for (size_t k = 0; k < doubtful.size(); ++k) {
    if (!upsideDown[k]) continue;
    turned.push_back(doubtful[k]);
    turnedCrops.emplace_back();
    cv::rotate(crops[doubtful[k]], turnedCrops.back(), cv::ROTATE_180);
  }
  std::vector<LineReading> other = ReadCrops(turnedCrops, recognizer, helperWanted, stats);
  for (size_t k = 0; k < turned.size(); ++k) {
    if (MeanScore(other[k]) > MeanScore(readings[turned[k]]))
      readings[turned[k]] = std::move(other[k]);
  }
  return readings;
}

}  // namespace

OcrEngine::OcrEngine(std::unique_ptr<Models> models) : models_(std::move(models)) {}
OcrEngine::~OcrEngine() = default;

std::unique_ptr<OcrEngine> OcrEngine::Load(const std::string& modelsDir, std::string* error) {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  const std::filesystem::path dir(modelsDir);
  // A missing file is named plainly, before the runtime words it its own way.
  for (const char* name : {kDetectionModel, kRecognitionModel, kDirectionModel, kDictionary}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dir / name, ec)) {
      *error = (dir / name).string() + ": no such file";
      return nullptr;
    }
  }
  try {
    // OpenCV's own pool of workers is switched off, for the whole process: like the
    // runtime's, the engine's work runs on its callers' threads, and the service's
    // workers are the parallelism.
    cv::setNumThreads(0);
    // OpenCV makes the shared operators behind its matrix expressions (Mat::zeros and
    // the like) on first use, with an unguarded check; make them here, on one thread,
    // before callers on several threads use them at once.
    const cv::Mat firstExpression = cv::Mat::zeros(1, 1, CV_8UC1);
    auto models = std::make_unique<Models>();
    models->detector = TextDetector::Load((dir / kDetectionModel).string(), error);
    if (!models->detector) return nullptr;
    models->classifier = DirectionClassifier::Load((dir / kDirectionModel).string(), error);
    if (!models->classifier) return nullptr;
    models->recognizer =
        TextRecognizer::Load(RecognitionModel(dir).string(), (dir / kDictionary).string(), error);
    if (!models->recognizer) return nullptr;
    return std::unique_ptr<OcrEngine>(new OcrEngine(std::move(models)));
  } catch (const std::exception& e) {
    *error = modelsDir + ": " + e.what();
    return nullptr;
  }
}

std::vector<RecognizedLine> OcrEngine::Recognize(const Picture& picture,
                                                 const RecognitionSettings& settings,
                                                 RecognitionStats* statsOut) const {
  const auto start = std::chrono::steady_clock::now();
  RecognitionStats scratch;
  RecognitionStats& stats = statsOut != nullptr ? *statsOut : scratch;
  stats = {};
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3) {
    return {};
  }
  const InFlight counted(&models_->inFlight);
  // The recogniser takes a second thread only while this call is the only one: the
  // service's workers are the parallelism when there are several calls, and a thread
  // more per call would oversubscribe the cores.
  const Models& models = *models_;
  const auto helperWanted = [&models] {
    return models.cores >= 2 && models.inFlight.load(std::memory_order_relaxed) == 1;
  };
  try {
    // The picture is only read.
    const cv::Mat image(picture.height, picture.width, CV_8UC3,
                        const_cast<std::uint8_t*>(picture.rgb.data()));
    DetectionStats detection;
    std::vector<Quad> boxes = FitToLines(
        image,
        models.detector->Detect(image, settings.maxSide, settings.tiles, helperWanted, &detection));
    stats.detectionSeconds = SecondsSince(start);
    stats.detectionPasses = detection.passes;
    stats.detectionTiles = detection.tiles;
    stats.detectionMultiplyAdds = kDetectorMultiplyAddsPerPixel * detection.pixels;
    stats.lines = static_cast<int>(boxes.size());
    if (boxes.empty()) return {};
    // Boxes that may hold two touching lines are read whole and in halves too.
    const size_t detected = boxes.size();
    const std::vector<SplitCandidate> merged = FindMergedLines(image, boxes);
    for (const SplitCandidate& c : merged) {
      boxes.push_back(c.upper);
      boxes.push_back(c.lower);
    }
    const std::vector<LineReading> readings =
        ReadBoxes(image, boxes, settings.classifyDirection ? models.classifier.get() : nullptr,
                  *models.recognizer, helperWanted, &stats);
    std::vector<bool> kept(boxes.size(), true);
    for (size_t k = 0; k < merged.size(); ++k) {
      const size_t upper = detected + 2 * k, lower = upper + 1;
      const bool split =
          ReadsBetterSplit(readings[merged[k].box], readings[upper], readings[lower]);
      kept[merged[k].box] = !split;
      kept[upper] = kept[lower] = split;
    }
    std::vector<PlacedReading> placed;
    for (size_t i = 0; i < readings.size(); ++i) {
      if (!kept[i] || readings[i].chars.empty() || MeanScore(readings[i]) < kMinLineScore) continue;
      PlacedReading p = PlaceReading(readings[i], Hull(boxes[i]));
      if (!p.text.empty()) placed.push_back(std::move(p));  // not spaces alone
    }
    std::vector<RecognizedLine> lines =
        AssembleLines(placed, FindDividers(image, DividerLength(placed)));
    stats.totalSeconds = SecondsSince(start);
    return lines;
  } catch (const std::exception&) {
    // cv::Exception from OpenCV, std::bad_alloc for a picture too large for memory.
    return {};
  }
}

}  // namespace sorvanel::engine
