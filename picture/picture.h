// Decoding of the pictures that clients send, apart from the engine and from HTTP.
//
// A picture's format and size are read from its header before anything is decoded, so
// that a small file that claims a huge picture (a decompression bomb) is refused
// without allocating it. Supported: JPEG, PNG, BMP (uncompressed: Leptonica reads no
// run-length-encoded BMP, whose header still reads), WebP, TIFF and GIF.
//
// Of a GIF (animated or not) and of a multi-page TIFF only the first frame or page is
// read: the header states its size, and decoding unpacks it alone; later frames and
// pages are never unpacked, whatever size or number they state. So the header's size
// bounds what decoding a picture costs.
//
// Leptonica's messages about pictures it cannot read are silenced for the process.
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_PICTURE_PICTURE_H_
#define SORVANEL_PICTURE_PICTURE_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sorvanel {

// A decoded picture: 8-bit RGB, rows top to bottom, 3 * width bytes a row, no padding.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

enum class PictureFormat { kUnknown, kJpeg, kPng, kBmp, kWebp, kTiff, kGif };

struct PictureHeader {
  PictureFormat format = PictureFormat::kUnknown;
  int width = 0;
  int height = 0;
};

// The format and size that the bytes' header states. Neutral result: std::nullopt for
// bytes that are no picture of a supported format or whose header cannot be read.
std::optional<PictureHeader> ReadPictureHeader(std::string_view bytes);

// The decoded picture, in RGB whatever its colour model (grey, palette, alpha dropped
// over white). Neutral result: std::nullopt when the bytes do not decode (a truncated
// or corrupt file). REQUIRES: the caller checked the header's size against its limits.
std::optional<Picture> DecodePicture(std::string_view bytes);

}  // namespace sorvanel

#endif  // SORVANEL_PICTURE_PICTURE_H_
