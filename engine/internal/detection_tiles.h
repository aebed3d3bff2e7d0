// INTERNAL to engine/: a picture read by the detector in overlapping tiles. A tile's
// memory and time grow with its area, and the runtime is faster per pixel on smaller
// inputs (its buffers stay in the caches), so every scaled picture larger than one tile
// is read as several; a line that stands in the overlap of two tiles is seen by both,
// whole by one (the overlap is higher than a line), cut by the other, and kept once.
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_DETECTION_TILES_H_
#define SORVANEL_ENGINE_INTERNAL_DETECTION_TILES_H_

#include <vector>

#include <opencv2/core.hpp>

#include "engine/internal/quad.h"

namespace sorvanel::engine {

// The tiles, in the pixels of the scaled picture of size `scaled`, left to right in
// rows from the top, that cover it with `overlap` pixels shared by neighbours: one tile
// when the picture is at most kTilePixels; otherwise full-width rows when the picture
// is at most kMaxRowWidth wide (no line is cut across), columns of about kTileWidth
// beside. Each tile at most kTilePixels, unless the overlap leaves no room (then as
// high as twice the overlap). Neutral result: no tiles for an empty size.
std::vector<cv::Rect> LayOutTiles(cv::Size scaled, int overlap);

// The boxes that the tiles found (one list per tile, in picture pixels), with each line
// that several tiles found kept once: boxes of different tiles that share some length
// and at least half of the smaller one's height are the same line, seen whole or cut
// at a tile's edge: the box that holds the other stays, or else the axis-aligned hull
// of both.
std::vector<Quad> MergeTileBoxes(const std::vector<std::vector<Quad>>& perTile);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_DETECTION_TILES_H_
