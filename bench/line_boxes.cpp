// What the engine's stages make of one picture, box by box, to see where a line is lost
// or garbled: the detector's boxes (after their ends are lengthened over marks), each
// box's crop and its reading with its mean score, top to bottom; then the engine's
// lines as it returns them.
//
//   line_boxes PICTURE [CROPS_DIR]
//
// With CROPS_DIR, each crop is written there as <index>.ppm (the index printed first).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/internal/line_assembly.h"
#include "engine/internal/line_crop.h"
#include "engine/internal/line_fit.h"
#include "engine/internal/text_detector.h"
#include "engine/internal/text_recognizer.h"
#include "engine/internal/word_spaces.h"
#include "engine/model_paths.h"
#include "engine/ocr_engine.h"
#include "picture/picture.h"

namespace {

namespace engine = sorvanel::engine;

// The smallest upright rectangle holding all four corners of the quad, whatever order the corners
// come in. For example, corners at x 8, 90, 88 and 10 give 8 and 90 as its x bounds.
engine::LineBox Hull(const engine::Quad& q) {
  return {std::min({q[0].x, q[1].x, q[2].x, q[3].x}), std::min({q[0].y, q[1].y, q[2].y, q[3].y}),
          std::max({q[0].x, q[1].x, q[2].x, q[3].x}), std::max({q[0].y, q[1].y, q[2].y, q[3].y})};
}

}  // namespace

int main(int argc, char** argv) {
  // Usage errors exit with 2; an undecodable picture or a failed model load exits with 1.
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: line_boxes PICTURE [CROPS_DIR]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::optional<sorvanel::Picture> picture = sorvanel::DecodePicture(bytes);
  if (!picture) {
    std::fprintf(stderr, "%s: not a picture\n", argv[1]);
    return 1;
  }
  const std::string models = engine::kBuildModelsDir;
  std::string error;
  // The detector and recognizer are loaded on their own so each stage's output can be printed. The
  // whole engine is loaded from the same folder for the closing listing.
  const auto detector = engine::TextDetector::Load(models + "/ch_PP-OCRv4_det_infer.onnx", &error);
  const auto recognizer = engine::TextRecognizer::Load(models + "/ch_PP-OCRv4_rec_infer.onnx",
                                                       models + "/ppocr_keys_v1.txt", &error);
  const auto whole = engine::OcrEngine::Load(models, &error);
  if (!detector || !recognizer || !whole) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Wraps the picture's RGB buffer without copying it, so `picture` must outlive `image`. The
  // const_cast only satisfies cv::Mat's constructor; the stages read the image.
  const cv::Mat image(picture->height, picture->width, CV_8UC3,
                      const_cast<std::uint8_t*>(picture->rgb.data()));
  const auto never = [] { return false; };
  // FitToLines adjusts the detector's quads and keeps their order. So boxes[i], crops[i] and
  // readings[i] below all belong to the same index, which is the one printed first.
  const std::vector<engine::Quad> boxes =
      engine::FitToLines(image, detector->Detect(image, 2000, true, never));
  const std::vector<cv::Mat> crops = engine::CropLines(image, boxes);
  const std::vector<engine::LineReading> readings = recognizer->Read(crops, never);
  // Indexes are sorted rather than the boxes, so the three vectors stay aligned. Hull tops 40, 12,
  // 12 with lefts 5, 300, 20 print in the order 2, 1, 0.
  std::vector<size_t> order(boxes.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const engine::LineBox ha = Hull(boxes[a]), hb = Hull(boxes[b]);
    return ha.top != hb.top ? ha.top < hb.top : ha.left < hb.left;
  });
  for (size_t i : order) {
    const engine::LineBox h = Hull(boxes[i]);
    // An empty reading prints as || without going through LineText.
    const std::string text =
        readings[i].chars.empty() ? std::string() : engine::LineText(readings[i]);
    // The text is printed between bars so leading and trailing blanks show.
    std::printf("%4zu  x %5.0f-%-5.0f y %5.0f-%-5.0f h %3.0f  crop %4dx%-3d score %.3f  |%s|\n", i,
                h.left, h.right, h.top, h.bottom, h.bottom - h.top, crops[i].cols, crops[i].rows,
                engine::MeanScore(readings[i]), text.c_str());
    if (argc == 3) {
      // The clone gives a continuous buffer, so writing total() * 3 bytes covers the rows in order
      // at 3 bytes per pixel, as P6 expects.
      const cv::Mat crop = crops[i].clone();
      std::ofstream out(std::string(argv[2]) + "/" + std::to_string(i) + ".ppm", std::ios::binary);
      out << "P6\n" << crop.cols << " " << crop.rows << "\n255\n";
      out.write(reinterpret_cast<const char*>(crop.data),
                static_cast<std::streamsize>(crop.total() * 3));
    }
  }
  std::printf("\n");
  // The engine runs its own pass on the picture with the accurate settings. Comparing this listing
  // with the boxes above shows where its returned lines depart from the raw stages.
  for (const engine::RecognizedLine& line :
       whole->Recognize(*picture, engine::AccurateSettings())) {
    std::printf("y %5d-%-5d %.3f |%s|\n", line.top, line.bottom, line.average, line.text.c_str());
  }
  return 0;
}
