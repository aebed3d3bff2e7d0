#include "engine/internal/content_box.h"

#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace sorvanel::engine {
namespace {

// Only the part of a picture that differs from its background is read: a screenshot
// or a scanned page is mostly empty, and the detector's cost grows with its area. A
// pixel is content when its grey differs from the background's by more than
// kContentContrast (JPEG's ringing and a photo's gradients stay below it near the
// border); the content's box is grown by kContentMargin pixels, so that the detector
// sees text in some surrounding as it was trained, and used only when it is at most
// kMaxContentShare of the picture (a photograph's is all of it).
constexpr int kContentContrast = 32;
constexpr int kContentMargin = 32;
constexpr double kMaxContentShare = 0.8;
}  // namespace

cv::Mat InkMask(const cv::Mat& picture) {
  cv::Mat grey;
  cv::cvtColor(picture, grey, cv::COLOR_RGB2GRAY);
  std::vector<std::uint8_t> border;
  border.insert(border.end(), grey.ptr<std::uint8_t>(0), grey.ptr<std::uint8_t>(0) + grey.cols);
  border.insert(border.end(), grey.ptr<std::uint8_t>(grey.rows - 1),
                grey.ptr<std::uint8_t>(grey.rows - 1) + grey.cols);
  for (int y = 0; y < grey.rows; ++y) {
    border.push_back(grey.at<std::uint8_t>(y, 0));
    border.push_back(grey.at<std::uint8_t>(y, grey.cols - 1));
  }
  std::nth_element(border.begin(), border.begin() + border.size() / 2, border.end());
  const int background = border[border.size() / 2];
  cv::Mat differs;
  cv::absdiff(grey, cv::Scalar(background), differs);
  cv::threshold(differs, differs, kContentContrast, 1, cv::THRESH_BINARY);
  return differs;
}

// The part of the picture that differs from its background, grown by kContentMargin;
// the whole picture when that part is most of it; an empty box for a picture of
// background alone.
cv::Rect ContentBox(const cv::Mat& picture) {
  const cv::Rect whole(0, 0, picture.cols, picture.rows);
  const cv::Mat differs = InkMask(picture);
  cv::Mat rows, columns;
  cv::reduce(differs, rows, 1, cv::REDUCE_SUM, CV_32S);
  cv::reduce(differs, columns, 0, cv::REDUCE_SUM, CV_32S);
  auto span = [](const cv::Mat& counts, int length, int* first, int* last) {
    const int* c = counts.ptr<int>(0);
    *first = 0;
    *last = length - 1;
    while (*first < length && c[*first] == 0) ++*first;
    while (*last > *first && c[*last] == 0) --*last;
  };
  rows = rows.t();
  int top = 0, bottom = 0, left = 0, right = 0;
  span(rows, differs.rows, &top, &bottom);
  if (top >= differs.rows) return {};
  span(columns, differs.cols, &left, &right);
  const cv::Rect box =
      cv::Rect(left - kContentMargin, top - kContentMargin, right - left + 1 + 2 * kContentMargin,
               bottom - top + 1 + 2 * kContentMargin) &
      whole;
  return box.area() > kMaxContentShare * whole.area() ? whole : box;
}

}  // namespace sorvanel::engine
