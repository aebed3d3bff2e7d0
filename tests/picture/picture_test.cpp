// Pictures as clients send them: every format's header read before decoding, decoding
// to RGB, and the files that must be refused (truncated, not a picture, headers that
// claim a huge picture). Pictures are rendered at test time (pango-view) and converted
// by ImageMagick.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "tests/picture/multi_frame_pictures.h"
#include "tests/picture/test_pictures.h"

namespace sorvanel {
namespace {

using test::PngHeaderBytes;
using test::ReadBytes;

namespace fs = std::filesystem;

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorvanel_picture_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Render(const std::string& name, const std::string& font, const std::string& text) {
    fs::path picture = test::Render(dir_, name, font, text);
    EXPECT_FALSE(picture.empty()) << "pango-view failed for " << name;
    return picture;
  }

  static Picture Decode(const fs::path& path) {
    std::optional<Picture> picture = DecodePicture(ReadBytes(path));
    EXPECT_TRUE(picture.has_value()) << path;
    return picture.value_or(Picture{});
  }

  fs::path dir_;
};

// Every format from one rendered picture, converted by ImageMagick: the header tells
// the format and the size, the decoded picture has the size and dark text on white.
TEST_F(PictureTest, DecodesEveryFormat) {
  const fs::path png = Render("formats", "DejaVu Sans 14", "Formats");
  const Picture reference = Decode(png);
  struct Case {
    const char* extension;
    std::vector<std::string> options;
    PictureFormat format;
  };
  const Case cases[] = {
      {"png", {}, PictureFormat::kPng},
      {"jpg", {"-quality", "90"}, PictureFormat::kJpeg},
      {"bmp", {}, PictureFormat::kBmp},
      {"webp", {}, PictureFormat::kWebp},
      {"tif", {"-compress", "lzw"}, PictureFormat::kTiff},
      {"gif", {}, PictureFormat::kGif},
      // Grey, palette and transparent variants of PNG: RGB all the same.
      {"grey.png", {"-colorspace", "Gray"}, PictureFormat::kPng},
      {"palette.png", {"-type", "Palette"}, PictureFormat::kPng},
      {"alpha.png", {"-transparent", "white"}, PictureFormat::kPng},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    const fs::path out = dir_ / (std::string("converted.") + c.extension);
    std::vector<std::string> args = {"convert", png.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(out.string());
    ASSERT_TRUE(test::Run(args));
    const std::string bytes = ReadBytes(out);
    const std::optional<PictureHeader> header = ReadPictureHeader(bytes);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->format, c.format);
    EXPECT_EQ(header->width, reference.width);
    EXPECT_EQ(header->height, reference.height);
    const std::optional<Picture> picture = DecodePicture(bytes);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, reference.width);
    ASSERT_EQ(picture->height, reference.height);
    ASSERT_EQ(picture->rgb.size(), static_cast<size_t>(picture->width) * picture->height * 3);
    // The corner is the white margin (transparency laid over white); some pixel is ink.
    EXPECT_GE(picture->rgb[0], 240);
    EXPECT_GE(picture->rgb[1], 240);
    EXPECT_GE(picture->rgb[2], 240);
    EXPECT_LE(*std::min_element(picture->rgb.begin(), picture->rgb.end()), 60);
  }
}

TEST_F(PictureTest, ReadsHeadersAndRefusesWhatDoesNotDecode) {
  const std::string png = ReadBytes(Render("truncated", "DejaVu Sans 14", "Truncated"));
  const std::optional<PictureHeader> pngHeader = ReadPictureHeader(png);
  ASSERT_TRUE(pngHeader.has_value());
  const fs::path rleBmp = dir_ / "rle.bmp";
  ASSERT_TRUE(test::Run({"convert", (dir_ / "truncated.png").string(), "-type", "Palette",
                         "-compress", "RLE", rleBmp.string()}));
  const fs::path onePixel = dir_ / "one.png";
  ASSERT_TRUE(test::Run({"convert", "-size", "1x1", "xc:black", onePixel.string()}));
  // A GIF whose logical screen is small but whose first image claims 20000×20000.
  const std::string gifBomb = std::string("GIF89a\x10\x00\x10\x00\x00\x00\x00", 13) +
                              std::string("\x2C\x00\x00\x00\x00\x20\x4E\x20\x4E\x00", 10);
  // A BMP file header and a 40-byte info header claiming 20000×20000 at 24 bits, no
  // pixels.
  std::string bmpBomb = std::string("BM", 2) + std::string(12, '\0');
  bmpBomb[10] = 54;  // offset of the pixels
  bmpBomb +=
      std::string("\x28\0\0\0\x20\x4E\0\0\x20\x4E\0\0\x01\0\x18\0", 16) + std::string(24, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    bool header;  // the header reads
    int width, height;
    bool decodes;
  };
  const Case cases[] = {
      {"truncated PNG", png.substr(0, png.size() / 2), true, 0, 0, false},
      {"not a picture", "This is a text file, not a picture at all.", false, 0, 0, false},
      {"empty", "", false, 0, 0, false},
      {"PNG signature alone", std::string("\x89PNG\r\n\x1a\n", 8), false, 0, 0, false},
      {"1x1", ReadBytes(onePixel), true, 1, 1, true},
      // Leptonica decodes no run-length-encoded BMP; its header reads all the same.
      {"run-length BMP", ReadBytes(rleBmp), true, pngHeader->width, pngHeader->height, false},
      // Read without decoding: the caller refuses it by its size.
      {"PNG claiming 20000x20000", PngHeaderBytes(20000, 20000), true, 20000, 20000, false},
      {"GIF image claiming 20000x20000", gifBomb, true, 20000, 20000, false},
      {"BMP claiming 20000x20000", bmpBomb, true, 20000, 20000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PictureHeader> header = ReadPictureHeader(c.bytes);
    ASSERT_EQ(header.has_value(), c.header);
    if (c.header && c.width > 0) {
      EXPECT_EQ(header->width, c.width);
      EXPECT_EQ(header->height, c.height);
    }
    // The huge ones are never decoded: that is the point of reading headers first.
    if (c.width >= 20000) continue;
    const std::optional<Picture> picture = DecodePicture(c.bytes);
    EXPECT_EQ(picture.has_value(), c.decodes);
    if (picture) {
      EXPECT_EQ(picture->width, c.width);
      EXPECT_EQ(picture->rgb.size(), 3u);
    }
  }
}

// Of a GIF and a TIFF only the first frame or page is read: the header gives its size
// and decoding unpacks it alone, whatever the later ones state. The process's peak
// memory shows that nothing else was unpacked: the many-frame GIF is 3.6 gigapixels in
// all, which a decoder of every frame would hold at once.
TEST_F(PictureTest, OnlyTheFirstFrameOrPageIsRead) {
  const std::string firstGif = test::GifFrame(120, 40, std::string(1, '\x40'));
  const std::string bigFrame = test::GifFrame(4000, 2500, std::string(1, '\xC0'));
  const std::string animation = (dir_ / "animation.gif").string();
  ASSERT_TRUE(test::Run(
      {"convert", "-size", "90x30", "xc:white", "-size", "300x200", "xc:black", animation}));
  struct Case {
    const char* name;
    std::string bytes;
    PictureFormat format;
    int width, height;  // of the header and of the decoded picture
    int level;          // the decoded picture's first pixel
  };
  const Case cases[] = {
      // ImageMagick makes the screen its first frame's size, the second frame past it.
      {"an animated GIF of ImageMagick's", ReadBytes(animation), PictureFormat::kGif, 90, 30, 255},
      {"a GIF whose second frame is 46000 x 46000",
       test::GifFile(120, 40, {firstGif, test::GifFrameCutShort(46000, 46000)}),
       PictureFormat::kGif, 120, 40, 0x40},
      {"a GIF of 362 frames of 10 megapixels",
       test::GifFile(4000, 2500, std::vector<std::string>(362, bigFrame)), PictureFormat::kGif,
       4000, 2500, 0xC0},
      {"a TIFF whose second page is 46000 x 46000",
       test::TiffFile({{120, 40, std::string(120 * 40, '\x40')}, {46000, 46000, ""}}),
       PictureFormat::kTiff, 120, 40, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PictureHeader> header = ReadPictureHeader(c.bytes);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->format, c.format);
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->height, c.height);
    const std::optional<Picture> picture = DecodePicture(c.bytes);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    EXPECT_EQ(picture->rgb[0], c.level);
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 1024L * 1024) << "KiB at the peak";
}

}  // namespace
}  // namespace sorvanel
