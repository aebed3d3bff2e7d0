// sorvanel-service against pictures in the shapes that once cost far more than their
// headers said, and against the largest pictures it takes, as a process: each is
// answered quickly, and the service's peak memory for it stays within the stated bound
// (the figures are printed for the README). And a picture under the picture limit fits
// the body limit however its form is escaped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "client/text_recognition.h"
#include "encoding/base64.h"
#include "picture/picture.h"
#include "service/request_limits.h"
#include "tests/picture/multi_frame_pictures.h"
#include "tests/service/service_fixture.h"
#include "tests/support/raw_tls_client.h"

namespace sorvanel::test {
namespace {

// The most a request may add to the service's peak resident memory: the decoded
// picture at its largest (40 megapixels: Leptonica's 32-bit copy and our RGB one) and
// the engine's buffers, with room. The sanitizers' bookkeeping needs more.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kRequestPeakKiB = 1400 * 1024;
#else
constexpr long kRequestPeakKiB = 700 * 1024;
#endif

// The service's resident high-water mark, reset to its present size.
void ResetPeak(const ServiceProcess& service) {
  std::ofstream("/proc/" + std::to_string(service.pid()) + "/clear_refs") << "5";
}

long PeakKiB(const ServiceProcess& service) {
  std::ifstream status("/proc/" + std::to_string(service.pid()) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Every byte that is not unreserved as "%XX": how a form is escaped by the book, which
// escapes all of Base64's "+", "/" and "=".
std::string EscapedByTheBook(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
        c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[static_cast<unsigned char>(c) >> 4];
      out += kHex[static_cast<unsigned char>(c) & 0xF];
    }
  }
  return out;
}

class ServicePicturesTest : public ServiceFixture {};

TEST_F(ServicePicturesTest, HostileShapesAndTheLargestPictureStayWithinTheirBound) {
  const auto service = Start("state", {"--workers", "1"});
  ASSERT_TRUE(service->listening());
  const Text token = DemoToken();
  ASSERT_FALSE(token.empty());
  const std::string firstFrame = GifFrame(120, 40, std::string(1, '\xFF'));
  const std::string tenMegapixels = GifFrame(4000, 2500, std::string(1, '\xFF'));
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"GIF with a 46000 x 46000 second frame",
       GifFile(120, 40, {firstFrame, GifFrameCutShort(46000, 46000)})},
      {"GIF of 362 frames of 10 megapixels",
       GifFile(4000, 2500, std::vector<std::string>(362, tenMegapixels))},
      {"TIFF with a 46000 x 46000 second page",
       TiffFile({{120, 40, std::string(120 * 40, '\xFF')}, {46000, 46000, ""}})},
      {"PNG of 8192 x 4882, the largest accepted", PngBytes(8192, 4882)},
  };
  for (const Case& c : cases) {
    const std::string path = File("picture", c.bytes);
    ResetPeak(*service);
    const long before = PeakKiB(*service);
    const auto start = std::chrono::steady_clock::now();
    const Text reply = RecognizeText(kStandardRecognition, token, path);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = PeakKiB(*service);
    JsonObject json;
    ASSERT_TRUE(json.Parse(reply)) << c.name << ": " << reply.str();
    EXPECT_EQ(json.GetPropertyNumber("words_result_num"), 0) << c.name << ": " << reply.str();
    EXPECT_LT(peak - before, kRequestPeakKiB) << c.name;
    EXPECT_LT(seconds, 20) << c.name;
    std::printf("%s: %zu bytes, %.2f s, peak resident %ld MiB (+%ld MiB)\n", c.name, c.bytes.size(),
                seconds, peak / 1024, (peak - before) / 1024);
  }
}

// A 4.7 MB TIFF of text on white: its Base64 is mostly "/", which escaping by the book
// triples, a body of some 19 MB, over the old 16 MB limit and well under the new one.
TEST_F(ServicePicturesTest, TiffOfFourPointSevenMegabytesEscapedByTheBookIsRead) {
  const auto service = Start();
  ASSERT_TRUE(service->listening());
  const Text token = DemoToken();
  ASSERT_FALSE(token.empty());
  const std::optional<sorvanel::Picture> text =
      DecodePicture(ReadBytes(Picture("invoice.png", "Invoice 4711", 48)));
  ASSERT_TRUE(text);
  constexpr int kWidth = 2200, kHeight = 2140;
  std::string grey(static_cast<std::size_t>(kWidth) * kHeight, '\xFF');
  for (int y = 0; y < text->height && y < kHeight; ++y) {
    for (int x = 0; x < text->width && x < kWidth; ++x) {
      grey[static_cast<std::size_t>(y + 40) * kWidth + x + 40] =
          static_cast<char>(text->rgb[(static_cast<std::size_t>(y) * text->width + x) * 3]);
    }
  }
  const std::string tiff = TiffFile({{kWidth, kHeight, grey}});
  ASSERT_GT(tiff.size(), 4'700'000u);
  const std::string body =
      "image=" + EscapedByTheBook(Base64Encode(ByteSet(tiff)).str()) + "&probability=false";
  ASSERT_GT(body.size(), 16u * 1024 * 1024);
  ASSERT_LE(body.size(), service::kMaxBodyBytes);

  RawTlsClient client(service->port(), service->caFile());
  ASSERT_TRUE(client.Send("POST /rest/2.0/ocr/v1/general_basic?access_token=" + token.str() +
                          " HTTP/1.1\r\nHost: a\r\nContent-Type: "
                          "application/x-www-form-urlencoded\r\nConnection: close\r\n"
                          "Content-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body));
  const std::string reply = client.ReadToEnd();
  EXPECT_EQ(ReplyStatus(reply), 200) << reply.substr(0, 400);
  const std::size_t json = reply.find("\r\n\r\n");
  ASSERT_NE(json, std::string::npos) << reply;
  EXPECT_EQ(Squeezed(ExtractRecognizedText(Text(reply.substr(json + 4))).str()), "invoice4711")
      << reply;
}

}  // namespace
}  // namespace sorvanel::test
