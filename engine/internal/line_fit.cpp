/*
 * Chains three passes, each on the last one's output; row extents and low flags are measured once,
 * on the detector's own boxes, and passed along.
 */
#include "engine/internal/line_fit.h"

#include "engine/internal/line_ends.h"
#include "engine/internal/low_marks.h"
#include "engine/internal/row_height.h"

namespace sorvanel::engine {

std::vector<Quad> FitToLines(const cv::Mat& picture, const std::vector<Quad>& boxes) {
  const std::vector<RowExtent> rows = RowExtents(boxes);
  std::vector<bool> low;
  for (size_t i = 0; i < boxes.size(); ++i) low.push_back(HugsLowInk(boxes[i], rows[i]));
  return ExtendOverMarks(picture, TakeInLowMarks(picture, GrowToRowHeight(boxes, rows), rows, low));
}

}  // namespace sorvanel::engine
