// The recognition engine: a picture in, its lines of text out, in reading order.
//
// PP-OCRv4: a text detector (DB) finds the lines' boxes, an optional direction
// classifier finds lines that are upside down, and a CTC recogniser reads each line.
// The spaces between Latin words that the recogniser leaves out are put back from the
// gaps in the line's ink; running Chinese text gets none. The three models are loaded
// once; one engine serves any number of threads at once (each call runs on its
// caller's thread with one intra-op thread of the runtime), so that memory does not
// grow with the workers. A call that is the only one in progress, on a machine of two
// or more cores, reads its lines on a second thread as well, until another call
// starts.
//
// The engine knows nothing of HTTP, tokens or limits: the service checks a picture
// before handing it over.
#ifndef SORVANEL_ENGINE_OCR_ENGINE_H_
#define SORVANEL_ENGINE_OCR_ENGINE_H_

#include <memory>
#include <string>
#include <vector>

#include "picture/picture.h"

namespace sorvanel::engine {

// How thoroughly a picture is read.
struct RecognitionSettings {
  // The picture is read at the scale that its text's height asks for (small text
  // enlarged up to twice, large text shrunk). Without `tiles`, the scaled picture's
  // longest side is at most this many pixels. Under 32, no lines.
  int maxSide = 2000;
  // Run the direction classifier on each line; a line it finds upside down is read
  // both ways and the better reading kept.
  bool classifyDirection = true;
  // Read a picture that its text needs larger than maxSide in overlapping tiles at
  // that scale, instead of shrinking it below its text's readable height.
  bool tiles = true;
};

// The settings of the accurate endpoints and of the fast one.
RecognitionSettings AccurateSettings();
RecognitionSettings FastSettings();

struct RecognizedLine {
  std::string text;  // UTF-8
  // The recogniser's per-character scores over the line: mean, variance, minimum.
  double average = 0;
  double variance = 0;
  double min = 0;
  // The line's box in the picture's pixels (axis-aligned hull of the detected box).
  int left = 0, top = 0, right = 0, bottom = 0;
};

// What one recognition cost, stage by stage: wall time in seconds (a call alone in
// progress spends some stages on two threads), the detector's passes and tiles, and
// the models' multiply-adds (counted from their input sizes).
struct RecognitionStats {
  double detectionSeconds = 0;
  double classifierSeconds = 0;
  double recognitionSeconds = 0;
  double totalSeconds = 0;
  int detectionPasses = 0;
  int detectionTiles = 0;
  int lines = 0;
  double detectionMultiplyAdds = 0;
  double classifierMultiplyAdds = 0;
  double recognitionMultiplyAdds = 0;
};

class OcrEngine {
 public:
  // Loads the models from `modelsDir` (ch_PP-OCRv4_det_infer.onnx,
  // ch_PP-OCRv4_rec_infer.onnx, ch_ppocr_mobile_v2.0_cls_infer.onnx, ppocr_keys_v1.txt).
  // On a processor without VNNI the recogniser is ch_PP-OCRv4_rec_infer_float.onnx when
  // the folder holds it: an 8-bit recogniser's byte products can overflow the 16-bit
  // sums that the runtime uses there. Switches OpenCV's worker pool off for the process
  // (each call's work stays on its caller's thread). Neutral result: nullptr, with a
  // message that names the missing or broken file in *error (error may be null).
  static std::unique_ptr<OcrEngine> Load(const std::string& modelsDir, std::string* error);

  ~OcrEngine();
  OcrEngine(const OcrEngine&) = delete;
  OcrEngine& operator=(const OcrEngine&) = delete;

  // The picture's lines in reading order: one line per row, the boxes whose vertical
  // extents overlap making one row however far apart, left to right; only real
  // columns of running text (and blocks beside each other whose rows do not line up,
  // such as a sidebar) column by column; a table's cell that wraps around its row's
  // other cells (which stand in the middle of the row) is read within that row. The boxes of a row
  // are joined by two spaces when they are cells (more than two line heights apart), by a space
  // when a visible gap parts them, and touching pieces by nothing next to Chinese. Lines whose
  // characters score under 0.5 on average are dropped. Safe on any thread,
  // concurrently. Neutral result: no lines (also for an empty picture, a picture whose
  // size disagrees with its bytes, or a failed inference).
  // `stats`, when given, receives what the call cost.
  std::vector<RecognizedLine> Recognize(const Picture& picture, const RecognitionSettings& settings,
                                        RecognitionStats* stats = nullptr) const;

 private:
  struct Models;
  explicit OcrEngine(std::unique_ptr<Models> models);
  std::unique_ptr<Models> models_;
};

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_OCR_ENGINE_H_
