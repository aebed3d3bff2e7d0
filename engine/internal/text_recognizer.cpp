#include "engine/internal/text_recognizer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <opencv2/imgproc.hpp>

#include "engine/internal/input_tensor.h"
#include "engine/internal/line_pieces.h"
#include "engine/internal/two_threads.h"
#include "engine/internal/word_spaces.h"

namespace sorvanel::engine {
namespace {

// The model's input height, as trained.
constexpr int kHeight = 48;
// Input widths are rounded up to this: the model's time step is 8 input pixels, and a
// width between two steps would be read as one more step of padding anyway.
constexpr int kWidthMultiple = 8;
// Crops share an inference while the batch's padded width, summed over its crops,
// stays within kMaxBatchWidth pixels, and a crop joins a batch only when the batch's
// first (shortest) crop is at least kMinBatchFill of its length. With one thread the
// runtime's cost per line is lowest alone once a batch outgrows the processor's caches
// (measured per line: 22 ms alone at 320 pixels, 31 ms in a batch of four, 130 against
// 159 at 1440), while very short crops gain a little from sharing a call (4.5 against
// 5.3 ms at 64 pixels). Padding is pure loss.
constexpr int kMaxBatchWidth = 320;
constexpr double kMinBatchFill = 0.8;
// The model reads each crop this much narrower than its height alone would make it:
// its cost grows with the input's width (about 0.1 ms per pixel with one thread), and
// the crops' text fills 35 to 44 of the 48 pixels, so that a Latin letter still spans
// two time steps and a Chinese character more than three. PP-OCR's own training
// squeezes long lines the same way (to a fixed 320 pixels). Measured on the engine's
// tests and the service benchmark's pictures: the same text from 0.75 to 0.85 (at 0.7
// a space moves by a letter, at 0.6 a letter is lost too), and a fifth less time at
// 0.8. But narrow letters in a row (the "ll" of "will", ">>>", the "ri" of "risen" in
// 16-pixel serif prose) then share a time step and one of them is lost: on the reading
// set (tests/engine/reading_set.h) 0.8 loses 0.9 % of the characters of prose, 0.5 % of
// tables' and 13.7 % of a heading's body line, 0.9 loses 0.06, 0.14 and 0 % (1.0: 0.13,
// 0.14, 0) for 9 % more processor time over the set.
constexpr double kWidthSqueeze = 0.9;
// A line wider than this at the model's input is read in pieces cut at gaps in its ink
// (line_pieces.h): the width that PP-OCR's recogniser was trained at, where it reads
// fastest per pixel.
constexpr int kMaxPieceWidth = 320;
// Lines up to this wide are read whole: a cut costs the characters beside it some
// certainty (a lone stroke such as "一" at a piece's end reads as a dash), and the
// recogniser reads 480 pixels nearly as fast per pixel as 320.
constexpr int kMinCutWidth = 480;

// The width of a crop scaled to the model's height, squeezed by `squeeze`.
int ScaledWidth(const cv::Mat& crop, double squeeze) {
  return WidthAtHeight(crop, kHeight, squeeze);
}

}  // namespace

TextRecognizer::TextRecognizer(std::unique_ptr<OnnxModel> model, CtcDecoder decoder)
    : model_(std::move(model)), decoder_(std::move(decoder)) {}

std::unique_ptr<TextRecognizer> TextRecognizer::Load(const std::string& modelPath,
                                                     const std::string& dictionaryPath,
                                                     std::string* error) {
  std::optional<CtcDecoder> decoder = CtcDecoder::Load(dictionaryPath, error);
  if (!decoder) return nullptr;
  std::unique_ptr<OnnxModel> model = OnnxModel::Load(modelPath, error);
  if (!model) return nullptr;
  const std::vector<std::int64_t>& in = model->Inputs().front().shape;
  const std::vector<std::int64_t>& out = model->Outputs().front().shape;
  if (in.size() != 4 || in[1] != 3 || out.size() != 3) {
    *error = modelPath + ": not a text recognition model (input N×3×48×W, output N×T×classes)";
    return nullptr;
  }
  const size_t classCount = decoder->ClassCount();
  if (out[2] != static_cast<std::int64_t>(classCount)) {
    *error = dictionaryPath + ": " + std::to_string(classCount - 2) + " characters, but " +
             modelPath + " has " + std::to_string(out[2]) + " classes (blank + characters + space)";
    return nullptr;
  }
  return std::unique_ptr<TextRecognizer>(new TextRecognizer(std::move(model), std::move(*decoder)));
}

int TextRecognizer::InputWidth(const cv::Mat& crop) const {
  return (ScaledWidth(crop, kWidthSqueeze) + kWidthMultiple - 1) / kWidthMultiple * kWidthMultiple;
}

std::vector<LineReading> TextRecognizer::Read(const std::vector<cv::Mat>& crops,
                                              const std::function<bool()>& helperWanted) const {
  std::vector<LineReading> readings(crops.size());
  // Each crop at its own proportions at the model's height: its ink gaps give the word
  // spaces, and the cuts of a line too wide to read in one piece.
  std::vector<cv::Mat> pieces;
  std::vector<size_t> lineOf;  // the crop of each piece
  std::vector<int> startOf;    // where each piece starts in its crop's upright pixels
  for (size_t i = 0; i < crops.size(); ++i) {
    const cv::Mat& crop = crops[i];
    cv::Mat upright;
    cv::resize(crop, upright, cv::Size(ScaledWidth(crop, 1.0), kHeight), 0, 0, cv::INTER_LINEAR);
    MeasureInkGaps(upright, &readings[i]);
    readings[i].height = kHeight;
    std::vector<int> bounds;
    if (ScaledWidth(crop, kWidthSqueeze) > kMinCutWidth) {
      bounds = PieceCuts(upright.cols, readings[i].gaps,
                         static_cast<int>(kMaxPieceWidth / kWidthSqueeze));
    }
    bounds.insert(bounds.begin(), 0);
    bounds.push_back(upright.cols);
    const double toCrop = static_cast<double>(crop.cols) / upright.cols;
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
      const int from =
          std::clamp(static_cast<int>(std::lround(bounds[k] * toCrop)), 0, crop.cols - 1);
      const int to =
          std::clamp(static_cast<int>(std::lround(bounds[k + 1] * toCrop)), from + 1, crop.cols);
      pieces.push_back(crop.colRange(from, to));
      lineOf.push_back(i);
      startOf.push_back(bounds[k]);
    }
  }
  // Scaled widths, shortest first, cut into batches of similar width.
  std::vector<int> widths(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) widths[i] = ScaledWidth(pieces[i], kWidthSqueeze);
  std::vector<size_t> order(pieces.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return widths[a] < widths[b]; });
  std::vector<std::vector<size_t>> batches;
  for (size_t first = 0; first < order.size();) {
    std::vector<size_t> batch{order[first]};
    size_t next = first + 1;
    // Sorted by width, so the newest member is the batch's widest.
    while (next < order.size() && (batch.size() + 1) * widths[order[next]] <= kMaxBatchWidth &&
           widths[order[first]] >= kMinBatchFill * widths[order[next]]) {
      batch.push_back(order[next++]);
    }
    batches.push_back(std::move(batch));
    first = next;
  }
  // The widest batches first, so that the two threads end close together. Each batch
  // writes only its own pieces' readings.
  std::vector<LineReading> pieceReadings(pieces.size());
  RunOnTwoThreads(
      batches.size(),
      [&](size_t k) { ReadBatch(pieces, batches[batches.size() - 1 - k], &pieceReadings); },
      helperWanted);
  for (size_t p = 0; p < pieces.size();) {
    size_t end = p;
    while (end < pieces.size() && lineOf[end] == lineOf[p]) ++end;
    LineReading& line = readings[lineOf[p]];
    if (end - p == 1) {
      line.chars = std::move(pieceReadings[p].chars);
      line.pixelsPerStep = pieceReadings[p].pixelsPerStep;
    } else {
      const LineReading joined = JoinPieces(
          std::vector<LineReading>(pieceReadings.begin() + p, pieceReadings.begin() + end),
          std::vector<int>(startOf.begin() + p, startOf.begin() + end));
      line.chars = joined.chars;
      line.pixelsPerStep = joined.pixelsPerStep;
    }
    p = end;
  }
  return readings;
}

void TextRecognizer::ReadBatch(const std::vector<cv::Mat>& pieces, const std::vector<size_t>& batch,
                               std::vector<LineReading>* readings) const {
  int batchWidth = kWidthMultiple;
  std::vector<cv::Mat> scaled;
  std::vector<double> squeezes;  // squeezed width over the width at its own proportions
  for (size_t index : batch) {
    const cv::Mat& piece = pieces[index];
    const int width = ScaledWidth(piece, kWidthSqueeze);
    cv::Mat resized;
    cv::resize(piece, resized, cv::Size(width, kHeight), 0, 0, cv::INTER_LINEAR);
    scaled.push_back(resized);
    squeezes.push_back(static_cast<double>(width) / ScaledWidth(piece, 1.0));
    batchWidth =
        std::max(batchWidth, (width + kWidthMultiple - 1) / kWidthMultiple * kWidthMultiple);
  }
  const size_t plane = static_cast<size_t>(kHeight) * batchWidth;
  // Zero, the normalised middle grey, pads each crop to the batch's width, as trained.
  std::vector<float> input(batch.size() * 3 * plane, 0.f);
  const Normalization normalization = SymmetricNormalization();
  for (size_t i = 0; i < batch.size(); ++i) {
    WritePlanes(scaled[i], normalization, batchWidth, input.data() + i * 3 * plane);
  }
  const std::int64_t shape[4] = {static_cast<std::int64_t>(batch.size()), 3, kHeight, batchWidth};
  std::optional<std::vector<FloatTensor>> outputs = model_->Run(input, shape, nullptr);
  if (!outputs || outputs->empty()) return;
  const FloatTensor& probabilities = outputs->front();
  const size_t classCount = decoder_.ClassCount();
  if (probabilities.shape.size() != 3 ||
      probabilities.shape[0] != static_cast<std::int64_t>(batch.size()) ||
      probabilities.shape[2] != static_cast<std::int64_t>(classCount) ||
      probabilities.shape[1] <= 0) {
    return;
  }
  const size_t steps = static_cast<size_t>(probabilities.shape[1]);
  const double pixelsPerStep = static_cast<double>(batchWidth) / steps;
  for (size_t i = 0; i < batch.size(); ++i) {
    LineReading& reading = (*readings)[batch[i]];
    // Steps in the pixels of the piece at its own proportions.
    reading.pixelsPerStep = pixelsPerStep / squeezes[i];
    reading.chars = decoder_.Decode(probabilities.values.data() + i * steps * classCount, steps);
  }
}

}  // namespace sorvanel::engine
