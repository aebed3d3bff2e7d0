// Test support: a loopback HTTPS recognition service that answers the way a real one
// does, for the window's, the command line's and the client library's tests and
// benchmarks, in the test's process or as the program ocr_test_service.
//
// Tokens: a token request with the expected key pair (the build's unless told
// otherwise) gets the service's current token, "tok-7" at first; any other pair is
// refused the way OAuth refuses an unknown client, and so are the next requests that
// RefuseTokens names. The next requests that GatewayTokens names get a balancer's own
// "502 Bad Gateway" page instead (HTML). ExpireTokens makes the current token invalid and the next
// one "tok-8", and so on. A recognition with a token that is not the current one gets error 110.
//
// Recognition: the picture's bytes are read as UTF-8 text and each of its lines comes
// back as one recognised line, so a test makes a picture by writing the lines it wants
// recognised. A picture that begins with the PNG signature is read past it: the test
// pictures of the window are written that way (see PictureBytes), so that the window
// takes them for pictures; a real PNG (a pasted or captured one, its header chunk
// after the signature) is recognised as the one line "png picture W x H". A picture
// whose first line is a command behaves differently:
//   ERROR            a service error reply (error_code 216201, "image format error")
//   ERROR code text  a service error reply with that code and message
//   NOTEXT           a reply with no recognised lines
//   NOTJSON [status] a reply that is not JSON (an HTML page), with that HTTP status
//                    (200 unless given)
//   GATEWAY n        a balancer's own "502 Bad Gateway" page (HTML) for the first n
//                    recognitions of this picture, then the remaining lines
//   STALL            no reply at all (the connection stays open until the service stops)
//   SLEEP n          the remaining lines, answered after n milliseconds
//   PICTURE          one line "picture of N bytes" (for pictures of any bytes)
// An empty picture gets error 216200. The card, plate and web-picture endpoints answer
// {"fields": <the body without the picture>, "picture": <the picture's text>}. GET
// requests are answered with the pictures given to ServePicture, 404 otherwise. A reply
// scripted with Answer wins over all of this for the paths it names. Every recognition
// reply can be delayed by a fixed time.
//
// Thread safety: the service answers on its own threads; every method is safe on any
// thread. Stop() (or the destructor) cuts every delay short, ends stalled connections
// and joins the service's threads.
#ifndef SORVANEL_TESTS_SUPPORT_OCR_TEST_SERVICE_H_
#define SORVANEL_TESTS_SUPPORT_OCR_TEST_SERVICE_H_

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/test_server.h"

namespace sorvanel::test {

class TestCertificates;

class OcrTestService {
 public:
  struct Options {
    std::chrono::milliseconds replyDelay{0};         // added before every recognition reply
    const TestCertificates* certificates = nullptr;  // null: the shared test set
  };

  OcrTestService();
  explicit OcrTestService(Options options);
  ~OcrTestService();
  OcrTestService(const OcrTestService&) = delete;
  OcrTestService& operator=(const OcrTestService&) = delete;

  bool ok() const;
  // "127.0.0.1:<port>", for --host and SORVANEL_SERVICE_HOST.
  std::string host() const;
  // The CA file that the service's certificate is signed under.
  std::string caFile() const;
  std::string Url(const std::string& path) const;

  // The key pair that gets a token.
  void ExpectKeys(std::string apiKey, std::string secretKey);
  // The next `count` token requests are refused, whatever their keys.
  void RefuseTokens(int count);
  // The next `count` token requests get a gateway's 502 page.
  void GatewayTokens(int count);
  // The current token stops being valid; the next token request gets a new one.
  void ExpireTokens();
  // How many token requests arrived.
  int TokenRequests() const;

  // Answers GET `path` with `bytes`.
  void ServePicture(const std::string& path, std::string bytes);
  // Answers every request whose target starts with `pathPrefix` with status 200 and
  // `body`, in place of the service's own reply; the longest matching prefix wins.
  void Answer(const std::string& pathPrefix, std::string body);

  std::vector<RecordedRequest> Requests() const;
  std::size_t RequestCount() const;
  // The requests to the recognition paths ("/rest/..."), in order.
  std::vector<RecordedRequest> Recognitions() const;
  // The decoded picture of a recognition request's body ("" when it has none), and its
  // lines as the service reads them (after a PNG signature).
  static std::string PictureOf(const RecordedRequest& request);
  static std::string LinesOf(const RecordedRequest& request);
  // The form fields of a body, the picture left out, in order ("a=1&b=2").
  static std::string FieldsOf(const RecordedRequest& request);

  // A picture file's bytes for these lines: the PNG signature, then the lines, each
  // ended by LF. What the window takes for a picture and the service reads as lines.
  static std::string PictureBytes(const std::vector<std::string>& lines);

  // Stops answering; the port then refuses connections.
  void Stop();

 private:
  Reply Handle(const RecordedRequest& request);
  Reply Token(const RecordedRequest& request);
  Reply Recognition(const std::string& picture, bool probability);
  // Waits `delay` unless the service stops first.
  void Pause(std::chrono::milliseconds delay);

  Options options_;
  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stop_ = false;
  std::string apiKey_, secretKey_;
  int tokenNumber_ = 7;
  int tokenRequests_ = 0;
  int refuseTokens_ = 0;
  int gatewayTokens_ = 0;
  std::map<std::string, int> gatewayPages_;  // GATEWAY pictures: the pages given so far
  std::map<std::string, std::string> pictures_;
  std::map<std::string, std::string> answers_;
  std::unique_ptr<TestServer> server_;
  int port_ = 0;  // kept for host() after Stop()
};

}  // namespace sorvanel::test

#endif  // SORVANEL_TESTS_SUPPORT_OCR_TEST_SERVICE_H_
