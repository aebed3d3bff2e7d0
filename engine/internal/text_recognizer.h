// INTERNAL to engine/: reads the text of line crops with PP-OCRv4's CTC recogniser.
//
// Each crop is scaled to the model's height, and read a little narrower than that
// makes it; the model gives, for each time step (a fixed number of input pixels along
// the line), a probability for every class (blank, the dictionary's characters,
// space). Greedy CTC decoding keeps each run's most probable class, drops blanks and
// repeats, and remembers where each character sits along the line, so that word gaps
// can be measured afterwards.
#ifndef SORVANEL_ENGINE_INTERNAL_TEXT_RECOGNIZER_H_
#define SORVANEL_ENGINE_INTERNAL_TEXT_RECOGNIZER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/internal/ctc_decoder.h"
#include "engine/internal/line_reading.h"
#include "engine/internal/onnx_runtime.h"

namespace cv {
class Mat;
}  // namespace cv

namespace sorvanel::engine {

class TextRecognizer {
 public:
  // Loads the recognition model and its dictionary (one character a line; the model's
  // classes are blank, the dictionary, then space) and checks that they match.
  // Neutral result: nullptr with a message naming the file in *error.
  [[nodiscard]] static std::unique_ptr<TextRecognizer> Load(const std::string& modelPath,
                                                            const std::string& dictionaryPath,
                                                            std::string* error);

  // The width of the model's input for `crop` (scaled to the model's height, squeezed,
  // rounded up to the model's step).
  int InputWidth(const cv::Mat& crop) const;

  // The reading of each crop (8-bit RGB), in the crops' order. A crop wider than a few
  // hundred pixels at the model's input is read in pieces cut at gaps in its ink and
  // joined again (line_pieces.h). Pieces of similar length share an inference. While
  // `helperWanted` says so (it is asked before each inference, from either thread), a
  // second thread reads some of the pieces too; the readings are the same either way.
  // Safe on any thread, concurrently. Neutral result: no characters for a piece whose
  // inference failed. May throw cv::Exception.
  std::vector<LineReading> Read(const std::vector<cv::Mat>& crops,
                                const std::function<bool()>& helperWanted) const;

 private:
  TextRecognizer(std::unique_ptr<OnnxModel> model, CtcDecoder decoder);
  void ReadBatch(const std::vector<cv::Mat>& pieces, const std::vector<size_t>& batch,
                 std::vector<LineReading>* readings) const;

  std::unique_ptr<OnnxModel> model_;
  CtcDecoder decoder_;
};

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_TEXT_RECOGNIZER_H_
