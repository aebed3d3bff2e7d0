// picture/picture.h over Leptonica (and its codecs: libjpeg, libpng, giflib, libtiff,
// libwebp).
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "picture/picture.h"

namespace sorvanel {
namespace {

struct PixDeleter {
  void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

// Leptonica prints a line to standard error for each picture it cannot read; a bad
// upload is an answer to the client, not a message for the service's log.
void SilenceLeptonica() {
  static std::once_flag once;
  std::call_once(once, [] { leptSetStderrHandler([](const char*) {}); });
}

const auto* Bytes(std::string_view bytes) { return reinterpret_cast<const l_uint8*>(bytes.data()); }

// Leptonica reads the size of a BMP by decoding the whole file, so we read it from the
// file's info header ourselves: the old 12-byte core header holds 16-bit sizes, the
// later ones (40 bytes and more) 32-bit ones, a negative height for rows top down.
std::optional<PictureHeader> ReadBmpHeader(std::string_view bytes) {
  auto u8 = [&](size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
  };
  auto u16 = [&](size_t at) { return u8(at) | (u8(at + 1) << 8); };
  auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
  constexpr size_t kFileHeader = 14, kCoreHeader = 12, kInfoHeader = 40;
  if (bytes.size() < kFileHeader + 4) return std::nullopt;
  const std::uint32_t infoSize = u32(kFileHeader);
  std::int64_t width = 0, height = 0;
  if (infoSize == kCoreHeader && bytes.size() >= kFileHeader + kCoreHeader) {
    width = u16(kFileHeader + 4);
    height = u16(kFileHeader + 6);
  } else if (infoSize >= kInfoHeader && bytes.size() >= kFileHeader + kInfoHeader) {
    width = static_cast<std::int32_t>(u32(kFileHeader + 4));
    height = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(u32(kFileHeader + 8))));
  }
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() ||
      height > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return PictureHeader{PictureFormat::kBmp, static_cast<int>(width), static_cast<int>(height)};
}

// A GIF as far as its first image goes: the offset where the first image's data ends,
// with the logical screen grown to that image's extent (giflib allocates by the image's
// own size, which a crafted file can make larger than the screen). Leptonica reads a
// GIF's size by decoding the whole file, so we walk its blocks ourselves.
struct GifFirstImage {
  int width = 0;
  int height = 0;
  std::size_t end = 0;  // past the first image's last data sub-block; 0 when cut short
};

std::optional<GifFirstImage> WalkGifToFirstImage(std::string_view bytes) {
  auto u8 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
  auto u16 = [&](size_t at) { return u8(at) | (u8(at + 1) << 8); };
  // Sub-blocks from `at` until the empty one; the offset past it, or past the end.
  auto skipSubBlocks = [&](size_t at) {
    while (at < bytes.size() && u8(at) != 0) at += u8(at) + 1;
    return at + 1;
  };
  constexpr size_t kScreenDescriptorEnd = 13;  // "GIF89a", width, height, flags, 2 bytes
  if (bytes.size() < kScreenDescriptorEnd) return std::nullopt;
  GifFirstImage image{static_cast<int>(u16(6)), static_cast<int>(u16(8)), 0};
  size_t at = kScreenDescriptorEnd;
  if (u8(10) & 0x80) at += 3u << ((u8(10) & 7) + 1);  // the global colour table
  while (at < bytes.size()) {
    const unsigned kind = u8(at);
    if (kind == 0x2C) {  // image descriptor: left, top, width, height, flags
      if (at + 9 >= bytes.size()) return std::nullopt;
      image.width = std::max(image.width, static_cast<int>(u16(at + 1) + u16(at + 5)));
      image.height = std::max(image.height, static_cast<int>(u16(at + 3) + u16(at + 7)));
      const unsigned flags = u8(at + 9);
      at += 10;
      if (flags & 0x80) at += 3u << ((flags & 7) + 1);  // the local colour table
      const size_t end = skipSubBlocks(at + 1);         // past the LZW code size
      if (end <= bytes.size()) image.end = end;
      break;
    }
    if (kind != 0x21 || at + 2 >= bytes.size()) return std::nullopt;  // only extensions
    at = skipSubBlocks(at + 2);                                       // past introducer and label
  }
  if (image.width <= 0 || image.height <= 0) return std::nullopt;
  return image;
}

std::optional<PictureHeader> ReadGifHeader(std::string_view bytes) {
  const std::optional<GifFirstImage> image = WalkGifToFirstImage(bytes);
  if (!image) return std::nullopt;
  return PictureHeader{PictureFormat::kGif, image->width, image->height};
}

// The GIF cut after its first image, with its trailer: giflib, as Leptonica calls it,
// unpacks every frame of a file before Leptonica takes the first, so later frames,
// whatever their size or number, must not reach it. Empty when the first image is cut
// short.
std::string GifFirstFrameOnly(std::string_view bytes) {
  const std::optional<GifFirstImage> image = WalkGifToFirstImage(bytes);
  if (!image || image->end == 0) return std::string();
  std::string cut(bytes.substr(0, image->end));
  cut += '\x3B';  // the trailer
  return cut;
}

PictureFormat FormatOf(l_int32 format) {
  if (format == IFF_JFIF_JPEG) return PictureFormat::kJpeg;
  if (format == IFF_PNG) return PictureFormat::kPng;
  if (format == IFF_BMP) return PictureFormat::kBmp;
  if (format == IFF_WEBP) return PictureFormat::kWebp;
  if (L_FORMAT_IS_TIFF(format)) return PictureFormat::kTiff;
  if (format == IFF_GIF) return PictureFormat::kGif;
  return PictureFormat::kUnknown;
}

}  // namespace

std::optional<PictureHeader> ReadPictureHeader(std::string_view bytes) {
  SilenceLeptonica();
  // Leptonica's format sniffing reads up to 12 bytes unchecked.
  constexpr size_t kSniffBytes = 12;
  if (bytes.size() < kSniffBytes) return std::nullopt;
  l_int32 format = IFF_UNKNOWN;
  if (findFileFormatBuffer(Bytes(bytes), &format) != 0) return std::nullopt;
  if (format == IFF_GIF) return ReadGifHeader(bytes);
  if (format == IFF_BMP) return ReadBmpHeader(bytes);
  if (FormatOf(format) == PictureFormat::kUnknown) return std::nullopt;
  l_int32 width = 0, height = 0, bps = 0, spp = 0, colormapped = 0;
  if (pixReadHeaderMem(Bytes(bytes), bytes.size(), &format, &width, &height, &bps, &spp,
                       &colormapped) != 0 ||
      width <= 0 || height <= 0) {
    return std::nullopt;
  }
  return PictureHeader{FormatOf(format), width, height};
}

std::optional<Picture> DecodePicture(std::string_view bytes) {
  const std::optional<PictureHeader> header = ReadPictureHeader(bytes);
  if (!header) return std::nullopt;
  std::string firstFrame;
  if (header->format == PictureFormat::kGif) {
    firstFrame = GifFirstFrameOnly(bytes);
    if (firstFrame.empty()) return std::nullopt;
    bytes = firstFrame;
  }
  // Of a TIFF, Leptonica reads the first page alone (pixReadMemTiff, page 0).
  PixPtr pix(pixReadMem(Bytes(bytes), bytes.size()));
  if (!pix) return std::nullopt;
  // Any depth and colour model to 32-bit RGBA; then alpha laid over white, since a
  // transparent background is paper for a reader.
  PixPtr rgba(pixConvertTo32(pix.get()));
  if (!rgba) return std::nullopt;
  pix.reset();
  if (pixGetSpp(rgba.get()) == 4) {
    PixPtr blended(pixAlphaBlendUniform(rgba.get(), 0xffffff00));
    if (!blended) return std::nullopt;
    rgba = std::move(blended);
  }
  Picture picture;
  picture.width = pixGetWidth(rgba.get());
  picture.height = pixGetHeight(rgba.get());
  if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  const l_uint32* data = pixGetData(rgba.get());
  const l_int32 wordsPerLine = pixGetWpl(rgba.get());
  std::uint8_t* out = picture.rgb.data();
  for (int y = 0; y < picture.height; ++y) {
    const l_uint32* line = data + static_cast<size_t>(y) * wordsPerLine;
    for (int x = 0; x < picture.width; ++x) {
      const l_uint32 word = line[x];
      *out++ = static_cast<std::uint8_t>(word >> L_RED_SHIFT);
      *out++ = static_cast<std::uint8_t>(word >> L_GREEN_SHIFT);
      *out++ = static_cast<std::uint8_t>(word >> L_BLUE_SHIFT);
    }
  }
  return picture;
}

}  // namespace sorvanel
