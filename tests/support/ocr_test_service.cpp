/*
 * Implements the loopback recognition service. The test server calls Handle on its own threads for
 * every request. Handle first tries, under the mutex, the scripted answers and the served
 * pictures. It then handles the token path, and last the recognition path, where it checks the
 * token and decodes the picture from the form body. All of the service's state is shared through
 * mutex_. stop_ together with stopping_ lets Stop cut short any reply that is waiting in Pause.
 */
#include "tests/support/ocr_test_service.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "client/service_keys.h"
#include "tests/support/test_certificates.h"

namespace sorvanel::test {
namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
// sizeof counts the terminating NUL, so one is taken off to get the signature's own length.
constexpr std::size_t kPngSignatureSize = sizeof kPngSignature - 1;

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' needs two characters after it, read as a hex byte; '+' is left as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Base64Decoded(const std::string& text) {
  if (text.empty()) return {};
  // Every 4 characters give at most 3 bytes; the 3 extra bytes are slack.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) return {};
  std::size_t padding = 0;
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  // EVP_DecodeBlock counts '=' padding as zero bytes: a 4-character input ending "==" decodes to
  // 3, and 2 come off, which leaves 1 byte.
  out.resize(static_cast<std::size_t>(length) - padding);
  return out;
}

std::vector<std::string> Pieces(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::string piece;
  std::istringstream stream(text);
  while (std::getline(stream, piece, separator)) pieces.push_back(piece);
  return pieces;
}

std::string Field(const std::string& body, const std::string& name) {
  for (const std::string& field : Pieces(body, '&')) {
    // The first field that starts with "name=" wins; a missing field and an empty one both give
    // "".
    if (field.rfind(name + "=", 0) == 0) return field.substr(name.size() + 1);
  }
  return {};
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

// What the service reads as lines: the picture's text after a PNG signature, or one
// line with the size of a real PNG.
std::string ReadableLines(const std::string& picture) {
  if (picture.compare(0, kPngSignatureSize, kPngSignature) != 0) return picture;
  const std::string rest = picture.substr(kPngSignatureSize);
  // After the signature come a 4-byte chunk length and the chunk type; the width and height are
  // the next two big-endian words, at offsets 8 and 12.
  if (rest.size() >= 16 && rest.compare(4, 4, "IHDR") == 0) {
    return "png picture " + std::to_string(BigEndian32(rest, 8)) + " x " +
           std::to_string(BigEndian32(rest, 12));
  }
  return rest;
}

// What a balancer answers itself when it has no instance to pass a request to.
Reply GatewayPage() {
  return Reply::Text("<html><head><title>502 Bad Gateway</title></head></html>", 502);
}

Reply Json(const nlohmann::json& value, int status = 200) {
  // Pictures that are not UTF-8 come back with replacement characters, never a throw.
  Reply reply =
      Reply::Text(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), status);
  reply.headerLines.push_back("Content-Type: application/json");
  return reply;
}

Reply ServiceError(int code, const std::string& message) {
  // Service errors come back with status 200, the way Json defaults, and the code sits in the
  // body.
  return Json({{"error_code", code}, {"error_msg", message}});
}

// "ERROR" alone, or "ERROR code message".
Reply ErrorCommand(const std::string& command) {
  if (command == "ERROR") return ServiceError(216201, "image format error");
  // "ERROR " is 6 characters. "ERROR 17 quota" gives code 17 and message "quota"; "ERROR 17" has
  // no second space, so the code runs to the end and the message is empty.
  const std::size_t space = command.find(' ', 6);
  return ServiceError(std::stoi(command.substr(6, space - 6)),
                      space == std::string::npos ? "" : command.substr(space + 1));
}

}  // namespace

OcrTestService::OcrTestService() : OcrTestService(Options{}) {}

OcrTestService::OcrTestService(Options options)
    : options_(options), apiKey_(ApiKey), secretKey_(SecretKey) {
  if (options_.certificates == nullptr) options_.certificates = &TestCertificates::Shared();
  server_ = std::make_unique<TestServer>(
      [this](const RecordedRequest& request) { return Handle(request); },
      TestServer::Options{.certificates = options_.certificates});
  // Kept so that host() still answers once Stop has reset server_.
  port_ = server_->port();
}

// Stopping here ends the server's handlers before the members they use are destroyed.
OcrTestService::~OcrTestService() { Stop(); }

bool OcrTestService::ok() const { return options_.certificates->ok() && server_ && server_->ok(); }

std::string OcrTestService::host() const { return "127.0.0.1:" + std::to_string(port_); }

std::string OcrTestService::caFile() const { return options_.certificates->caFile(); }

std::string OcrTestService::Url(const std::string& path) const {
  return "https://" + host() + path;
}

void OcrTestService::ExpectKeys(std::string apiKey, std::string secretKey) {
  std::lock_guard lock(mutex_);
  apiKey_ = std::move(apiKey);
  secretKey_ = std::move(secretKey);
}

void OcrTestService::RefuseTokens(int count) {
  std::lock_guard lock(mutex_);
  refuseTokens_ = count;
}

void OcrTestService::GatewayTokens(int count) {
  std::lock_guard lock(mutex_);
  gatewayTokens_ = count;
}

void OcrTestService::ExpireTokens() {
  std::lock_guard lock(mutex_);
  // The token number goes from 7 to 8, so "tok-7" now fails the check in Handle and Token hands
  // out "tok-8".
  ++tokenNumber_;
}

int OcrTestService::TokenRequests() const {
  std::lock_guard lock(mutex_);
  return tokenRequests_;
}

void OcrTestService::ServePicture(const std::string& path, std::string bytes) {
  std::lock_guard lock(mutex_);
  pictures_[path] = std::move(bytes);
}

void OcrTestService::Answer(const std::string& pathPrefix, std::string body) {
  std::lock_guard lock(mutex_);
  answers_[pathPrefix] = std::move(body);
}

std::vector<RecordedRequest> OcrTestService::Requests() const {
  // After Stop, server_ is null and the list is empty.
  return server_ ? server_->Requests() : std::vector<RecordedRequest>();
}

std::size_t OcrTestService::RequestCount() const { return server_ ? server_->RequestCount() : 0; }

std::vector<RecordedRequest> OcrTestService::Recognitions() const {
  std::vector<RecordedRequest> found;
  for (RecordedRequest& request : Requests()) {
    if (request.target.rfind("/rest/", 0) == 0) found.push_back(std::move(request));
  }
  return found;
}

std::string OcrTestService::PictureOf(const RecordedRequest& request) {
  // The image field is percent-decoded first, then base64-decoded.
  return Base64Decoded(PercentDecoded(Field(request.body, "image")));
}

std::string OcrTestService::LinesOf(const RecordedRequest& request) {
  return ReadableLines(PictureOf(request));
}

std::string OcrTestService::FieldsOf(const RecordedRequest& request) {
  std::string fields;
  for (const std::string& field : Pieces(request.body, '&')) {
    // "image=...&language_type=CHN" gives "language_type=CHN".
    if (field.rfind("image=", 0) == 0) continue;
    fields += (fields.empty() ? "" : "&") + field;
  }
  return fields;
}

std::string OcrTestService::PictureBytes(const std::vector<std::string>& lines) {
  // {"a","b"} gives the signature followed by "a\nb\n".
  std::string bytes = kPngSignature;
  for (const std::string& line : lines) bytes += line + "\n";
  return bytes;
}

void OcrTestService::Stop() {
  {
    std::lock_guard lock(mutex_);
    // The flag is set under the lock so that the wait predicate in Pause cannot miss it.
    stop_ = true;
  }
  stopping_.notify_all();
  // The server is reset only after the paused handlers have been woken, so they can return before
  // it is torn down.
  server_.reset();
}

void OcrTestService::Pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  stopping_.wait_for(lock, delay, [this] { return stop_; });
}

Reply OcrTestService::Handle(const RecordedRequest& request) {
  {
    std::lock_guard lock(mutex_);
    // The map is ordered, so the last prefix that matches is the longest.
    const std::string* scripted = nullptr;
    for (const auto& [prefix, body] : answers_) {
      if (request.target.compare(0, prefix.size(), prefix) == 0) scripted = &body;
    }
    // Scripted answers take precedence over GET pictures, tokens and recognitions alike.
    if (scripted) return Reply::Text(*scripted);
    if (request.method == "GET") {
      const auto found = pictures_.find(request.target);
      return found != pictures_.end() ? Reply::Text(found->second) : Reply::Text("not found", 404);
    }
  }
  // The token path is matched exactly, trailing '?' included, and before Pause, so replyDelay
  // never slows a token.
  if (request.target == "/oauth/2.0/token?") return Token(request);
  // Pause runs outside the lock, so other requests are answered while this one waits.
  Pause(options_.replyDelay);
  const std::string prefix = "/rest/2.0/ocr/v1/";
  const std::size_t query = request.target.find("?access_token=");
  if (request.target.rfind(prefix, 0) != 0 || query == std::string::npos) {
    return Reply::Text("not found", 404);
  }
  {
    std::lock_guard lock(mutex_);
    // 14 is the length of "?access_token="; everything after it must equal the current token, such
    // as "tok-7".
    if (request.target.substr(query + 14) != "tok-" + std::to_string(tokenNumber_)) {
      return ServiceError(110, "Access token invalid or no longer valid");
    }
  }
  // "/rest/2.0/ocr/v1/general_basic?access_token=tok-7" gives "general_basic".
  const std::string endpoint = request.target.substr(prefix.size(), query - prefix.size());
  const std::string picture = PictureOf(request);
  // A missing image field or one that does not decode also lands here.
  if (picture.empty()) return ServiceError(216200, "empty image");
  if (endpoint == "general_basic" || endpoint == "accurate_basic" ||
      endpoint == "general_enhanced") {
    return Recognition(ReadableLines(picture), Field(request.body, "probability") == "true");
  }
  return Json({{"fields", FieldsOf(request)}, {"picture", picture}});
}

Reply OcrTestService::Token(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  ++tokenRequests_;
  // Gateway pages are counted before refusals, so while both are set the gateway pages come first.
  if (gatewayTokens_ > 0) {
    --gatewayTokens_;
    return GatewayPage();
  }
  // A refusal uses up one count even when the keys are right.
  const bool refused = refuseTokens_ > 0;
  if (refused) --refuseTokens_;
  // The body must match exactly, with its fields in this order.
  if (!refused && request.body == "grant_type=client_credentials&client_id=" + apiKey_ +
                                      "&client_secret=" + secretKey_) {
    return Json({{"access_token", "tok-" + std::to_string(tokenNumber_)}, {"expires_in", 2592000}});
  }
  return Json({{"error", "invalid_client"}, {"error_description", "unknown client id"}}, 401);
}

Reply OcrTestService::Recognition(const std::string& text, bool probability) {
  std::vector<std::string> lines = Pieces(text, '\n');
  const std::string command = lines.empty() ? "" : lines.front();
  if (command == "ERROR" || command.rfind("ERROR ", 0) == 0) return ErrorCommand(command);
  if (command.rfind("NOTJSON", 0) == 0) {
    // The status is read from index 8: "NOTJSON 503" gives 503, and "NOTJSON" alone gives 200.
    const int status = command.size() > 8 ? std::atoi(command.c_str() + 8) : 200;
    return Reply::Text("<html>" + std::to_string(status) + " not a recognition</html>", status);
  }
  if (command.rfind("GATEWAY ", 0) == 0) {
    std::lock_guard lock(mutex_);
    // The count is kept per picture text and the old value is compared. With "GATEWAY 2", the
    // first two recognitions of that picture get 502 and the third gets the lines after the
    // command.
    if (gatewayPages_[text]++ < std::atoi(command.c_str() + 8)) {
      return GatewayPage();
    }
    lines.erase(lines.begin());
  }
  if (command == "STALL") return Reply{.fault = Reply::Fault::kStallBeforeReply};
  // This clears the command line too, so the reply has zero lines.
  if (command == "NOTEXT") lines.clear();
  // The size is that of the text after any PNG signature.
  if (command == "PICTURE") lines = {"picture of " + std::to_string(text.size()) + " bytes"};
  if (command.rfind("SLEEP ", 0) == 0) {
    // Stop cuts the sleep short; the command line is then dropped.
    Pause(std::chrono::milliseconds(std::stoi(command.substr(6))));
    lines.erase(lines.begin());
  }
  nlohmann::json words = nlohmann::json::array();
  for (const std::string& line : lines) {
    nlohmann::json entry = {{"words", line}};
    if (probability) entry["probability"] = {{"average", 0.9}, {"min", 0.8}, {"variance", 0.01}};
    words.push_back(entry);
  }
  // words_result_num is the count of entries in words_result.
  return Json({{"log_id", 7}, {"words_result_num", words.size()}, {"words_result", words}});
}

}  // namespace sorvanel::test
