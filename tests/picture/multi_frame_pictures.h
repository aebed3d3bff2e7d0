// Test support: GIF and TIFF files of several frames or pages, built byte by byte, in
// the shapes that once made a decoder unpack far more than the header said: a GIF whose
// later frame is huge, a GIF of hundreds of large frames, a TIFF whose later page is
// huge. Pure functions; safe on any thread.
#ifndef SORVANEL_TESTS_PICTURE_MULTI_FRAME_PICTURES_H_
#define SORVANEL_TESTS_PICTURE_MULTI_FRAME_PICTURES_H_

#include <string>
#include <vector>

namespace sorvanel::test {

// One frame of a GIF file: its image descriptor at (0, 0) and its LZW data. The file's
// colours are a grey ramp, so `grey` holds width * height grey levels, or a single
// level for the whole frame (encoded at some hundred megapixels a second).
std::string GifFrame(int width, int height, const std::string& grey);
// A frame that states its size but whose data ends after its first pixel: a decoder
// allocates the whole frame before it finds the data short.
std::string GifFrameCutShort(int width, int height);
// A GIF89a file: a logical screen of that size, a grey colour table, `frames`.
std::string GifFile(int width, int height, const std::vector<std::string>& frames);

struct TiffPage {
  int width = 0;
  int height = 0;
  // width * height grey levels, stored uncompressed; empty: the page states its size
  // but its strip lies past the end of the file.
  std::string grey;
};
// A little-endian TIFF of 8-bit grey pages, in order.
std::string TiffFile(const std::vector<TiffPage>& pages);

}  // namespace sorvanel::test

#endif  // SORVANEL_TESTS_PICTURE_MULTI_FRAME_PICTURES_H_
