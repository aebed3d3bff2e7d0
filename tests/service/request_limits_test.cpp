/*
 * Table tests for CheckPicture and Base64DecodedSize. Each case names its input and the expected
 * result, and a loop checks every case and tags any failure with the case name. Whenever
 * CheckPicture accepts a picture, the PictureHeader it fills must say PNG.
 */
#include "service/request_limits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/picture/test_pictures.h"

namespace sorvanel::service {
namespace {

using test::PngBytes;
using test::PngHeaderBytes;

// The empty optional is how CheckPicture reports acceptance, so rows with this value are the
// pictures expected to pass.
constexpr std::optional<ServiceError> kAccepted = std::nullopt;

// Every bound at its limit and one step past it; the header alone is read, so pictures
// of any size cost nothing here.
TEST(RequestLimitsTest, PictureChecks) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<ServiceError> expected;
  };
  // Sides run from 15 to 8192, and the area is checked separately. 8192 x 4882 = 39,993,344
  // pixels, which is under 40,000,000, while 8192 x 4883 = 40,001,536 is over it. The 2^31 - 1
  // square has an area far beyond any 32-bit product.
  const Case cases[] = {
      {"no bytes", "", ServiceError::kNoPicture},
      {"text", "just some text, not a picture", ServiceError::kNotAPicture},
      {"a PNG signature alone", std::string("\x89PNG\r\n\x1a\n", 8), ServiceError::kNotAPicture},
      {"1 x 1", PngBytes(1, 1), ServiceError::kPictureSize},
      {"14 x 100", PngHeaderBytes(14, 100), ServiceError::kPictureSize},
      {"100 x 14", PngHeaderBytes(100, 14), ServiceError::kPictureSize},
      {"15 x 15", PngBytes(15, 15), kAccepted},
      {"8192 x 15", PngHeaderBytes(8192, 15), kAccepted},
      {"8193 x 15", PngHeaderBytes(8193, 15), ServiceError::kPictureSize},
      {"15 x 8193", PngHeaderBytes(15, 8193), ServiceError::kPictureSize},
      {"8192 x 4882: under 40 megapixels", PngHeaderBytes(8192, 4882), kAccepted},
      {"8192 x 4883: over 40 megapixels", PngHeaderBytes(8192, 4883), ServiceError::kPictureSize},
      {"20000 x 20000", PngHeaderBytes(20000, 20000), ServiceError::kPictureSize},
      {"2^31 - 1 square", PngHeaderBytes(0x7FFFFFFF, 0x7FFFFFFF), ServiceError::kPictureSize},
      {"over 10 MB of bytes", PngBytes(20, 20) + std::string(kMaxPictureBytes, '\0'),
       ServiceError::kPictureSize},
  };
  for (const Case& c : cases) {
    PictureHeader header;
    // The header is examined only for accepted cases; after a refusal its contents are not
    // checked.
    const std::optional<ServiceError> result = CheckPicture(c.bytes, &header);
    EXPECT_EQ(result, c.expected) << c.name;
    if (!result) {
      EXPECT_EQ(header.format, PictureFormat::kPng) << c.name;
    }
  }
}

TEST(RequestLimitsTest, Base64LengthAtTheLimit) {
  // 10 MB is 3495253 groups of three bytes and one byte over: 13981012 + 2 characters.
  const std::size_t groups = kMaxPictureBytes / 3;
  // The strings below depend on this leftover byte. The groups * 4 'A's decode to groups * 3
  // bytes, "AA==" or "AA" adds the one byte that reaches kMaxPictureBytes, and "AAA=" adds two.
  ASSERT_EQ(kMaxPictureBytes % 3, 1u);
  struct Case {
    const char* name;
    std::string text;
    std::size_t size;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"one byte", "QQ==", 1},
      {"exactly 10 MB, padded", std::string(groups * 4, 'A') + "AA==", kMaxPictureBytes},
      {"exactly 10 MB, unpadded", std::string(groups * 4, 'A') + "AA", kMaxPictureBytes},
      {"10 MB and one byte", std::string(groups * 4, 'A') + "AAA=", kMaxPictureBytes + 1},
      {"line breaks do not count", std::string(groups * 4, 'A') + "AA==" + std::string(1000, '\n'),
       kMaxPictureBytes},
  };
  // Only the computed size is compared. Padded and unpadded forms must give the same size, and
  // trailing line breaks must add nothing.
  for (const Case& c : cases) EXPECT_EQ(Base64DecodedSize(c.text), c.size) << c.name;
}

}  // namespace
}  // namespace sorvanel::service
