/*
 * Masks a crop's ink by Otsu's threshold and counts the mask's ink pixels row by row.
 */
#include "engine/internal/ink_rows.h"

#include <opencv2/imgproc.hpp>

namespace sorvanel::engine {

cv::Mat CropInk(const cv::Mat& crop) {
  cv::Mat grey, ink;
  cv::cvtColor(crop, grey, cv::COLOR_RGB2GRAY);
  cv::threshold(grey, ink, 0, 1, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  // Dark pixels are marked; if they outnumber the rest they are background, and the mask flips.
  if (cv::countNonZero(ink) * 2 > ink.rows * ink.cols) ink = 1 - ink;
  return ink;
}

std::vector<int> InkPerRow(const cv::Mat& ink) {
  std::vector<int> rows(ink.rows);
  for (int y = 0; y < ink.rows; ++y) rows[y] = cv::countNonZero(ink.row(y));
  return rows;
}

}  // namespace sorvanel::engine
