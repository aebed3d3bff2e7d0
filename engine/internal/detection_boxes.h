// INTERNAL to engine/: the detector's post-processing (DB, as PP-OCR trains it): its
// map of text probabilities becomes the boxes of the lines. Pixels over a threshold
// make regions; each region's rotated rectangle is scored by its mean probability,
// grown back by the distance that training shrank it by, and scaled to the picture.
//
// Pure functions; safe on any thread. May throw cv::Exception (callers catch).
#ifndef SORVANEL_ENGINE_INTERNAL_DETECTION_BOXES_H_
#define SORVANEL_ENGINE_INTERNAL_DETECTION_BOXES_H_

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/internal/quad.h"

namespace sorvanel::engine {

// The outlines of the regions of `probability` (one float a pixel) over the text
// threshold, the largest ones when there are too many to be text.
std::vector<std::vector<cv::Point>> CandidateRegions(const cv::Mat& probability);

// The box of one region, grown, in the map's pixels, and its shorter side in *height.
// Neutral result: std::nullopt for a speck or a region that scores as noise.
std::optional<Quad> GrownBox(const cv::Mat& probability, const std::vector<cv::Point>& contour,
                             float* height);

// Every line box of the map, in the pixels of the `source` picture that was scaled to
// `scaled` before detection (the map may be larger: padding), clipped to it; each
// kept box's shorter side, in the map's pixels, is appended to *heights.
std::vector<Quad> BoxesFromProbabilities(const cv::Mat& probability, cv::Size scaled,
                                         cv::Size source, std::vector<float>* heights);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_DETECTION_BOXES_H_
