/*
 * Routes each HTTPS request by path to the health, token or recognition handling and turns every
 * outcome into an HttpsReply, with the error statuses and bodies taken from the error table rows.
 * A recognition passes the token check, endpoint lookup, form parsing and picture checks on the
 * calling thread. Read then hands the raw bytes to the worker pool and blocks on a promise until a
 * worker has decoded the picture and run the engine. Each reply's `result` carries a short label
 * such as "ok", "error=N" or "refused=...", and pictureBytes carries the picture's size once it is
 * known.
 */
#include "service/recognition_service.h"

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "encoding/base64.h"
#include "picture/picture.h"
#include "service/form_body.h"
#include "service/internal/recognition_reply.h"
#include "service/request_limits.h"

namespace sorvanel::service {
namespace {

// The token and health paths must match exactly. For OCR, whatever follows the prefix is the
// endpoint name.
constexpr std::string_view kTokenPath = "/oauth/2.0/token";
constexpr std::string_view kHealthPath = "/healthz";
constexpr std::string_view kOcrPrefix = "/rest/2.0/ocr/v1/";

struct Endpoint {
  std::string_view name;
  bool accurate;        // engine::AccurateSettings() rather than engine::FastSettings()
  bool hasProbability;  // reads the "probability" field
};
// Only webimage ignores "probability". `accurate` selects the engine settings in Recognition.
constexpr Endpoint kEndpoints[] = {
    {"general_basic", false, true},
    {"accurate_basic", true, true},
    {"general_enhanced", true, true},
    {"webimage", false, false},
};

// A linear search over the four entries. nullptr for an unknown name, which Recognition answers
// with kUnsupported.
const Endpoint* FindEndpoint(std::string_view name) {
  for (const Endpoint& endpoint : kEndpoints) {
    if (endpoint.name == name) return &endpoint;
  }
  return nullptr;
}

// Retry-After is added only when the row gives a positive number of seconds.
https::HttpsReply ErrorReply(ServiceError kind, std::size_t pictureBytes = 0) {
  const ServiceErrorRow& row = ErrorRow(kind);
  https::HttpsReply reply;
  reply.status = row.httpStatus;
  reply.body = ErrorReplyJson(kind);
  if (row.retryAfterSeconds > 0) {
    reply.headers.emplace_back("Retry-After", std::to_string(row.retryAfterSeconds));
  }
  reply.result = "error=" + std::to_string(row.errorCode);
  reply.pictureBytes = pictureBytes;
  return reply;
}

// A request the transport could not read in full.
https::HttpsReply ProblemReply(https::RequestProblem problem) {
  // Only an oversized body and overload get their own errors. Every other problem keeps
  // kBadRequest's body but takes the status that ProblemStatus gives.
  if (problem == https::RequestProblem::kBodyTooLarge)
    return ErrorReply(ServiceError::kBodyTooLarge);
  if (problem == https::RequestProblem::kOverloaded) return ErrorReply(ServiceError::kServiceBusy);
  https::HttpsReply reply = ErrorReply(ServiceError::kBadRequest);
  reply.status = https::ProblemStatus(problem);
  return reply;
}

https::HttpsReply RefusalReply(TokenRefusal kind) {
  const TokenRefusalRow& row = RefusalRow(kind);
  https::HttpsReply reply;
  reply.status = row.httpStatus;
  reply.body = RefusalReplyJson(kind);
  reply.result = std::string("refused=") + row.error;
  return reply;
}

// `result` copies the text before `body` takes it by move. The reverse order would copy a
// moved-from string.
https::HttpsReply TextReply(int status, std::string text) {
  https::HttpsReply reply;
  reply.status = status;
  reply.contentType = "text/plain";
  reply.result = text;
  reply.body = std::move(text);
  return reply;
}

// What a recognition form carries, or why it carries nothing readable.
struct FormPicture {
  // When set, the request is refused. `size` may still hold the estimated size, for the reply's
  // pictureBytes.
  std::optional<ServiceError> error;
  std::size_t size = 0;  // the picture's bytes, counted before decoding
  ByteSet bytes;         // decoded from Base64
  bool probability = false;
};

FormPicture Refused(ServiceError error) {
  FormPicture out;
  out.error = error;
  return out;
}

// The picture of the form `body`, decoded, checked for its size before the decoding.
FormPicture PictureOfForm(std::string_view body, const Endpoint& endpoint) {
  FormPicture out;
  const std::optional<FormBody> form = FormBody::Parse(body);
  // A form that does not parse gives kBadRequest. A missing or empty "image" gives kNoPicture.
  if (!form) return Refused(ServiceError::kBadRequest);
  const std::optional<std::string_view> image = form->Find("image");
  if (!image || image->empty()) return Refused(ServiceError::kNoPicture);
  // The size is estimated from the Base64 text, so an oversized picture is refused before it is
  // decoded. For example, 4,000,000 data characters make 3,000,000 bytes.
  out.size = Base64DecodedSize(*image);
  if (out.size > kMaxPictureBytes) {
    out.error = ServiceError::kPictureSize;
    return out;
  }
  out.bytes = Base64Decode(*image);
  // The estimate is replaced by the decoded count. Base64 that decodes to nothing is refused
  // through Refused, so its size is reported as 0.
  out.size = out.bytes.size();
  if (out.bytes.empty()) return Refused(ServiceError::kNotAPicture);
  // The field must be exactly "true"; "True" or "1" leave it false, as does an absent field.
  out.probability =
      endpoint.hasProbability && form->Find("probability") == std::string_view("true");
  return out;
}

// What a worker hands back: the lines, or the refusal of a picture that would not
// decode (or that the service, stopping, no longer reads).
struct Reading {
  std::optional<ServiceError> error;
  std::vector<engine::RecognizedLine> lines;
};

}  // namespace

RecognitionService::RecognitionService(const engine::OcrEngine& engine, WorkerPool& workers,
                                       const AccessTokens& tokens, const AcceptedKeys& keys)
    : engine_(engine), workers_(workers), tokens_(tokens), keys_(keys) {}

// The request is taken by value so that Recognition can own it and drop its body. Transport
// problems are answered before the path is looked at.
https::HttpsReply RecognitionService::Handle(https::HttpsRequest request) const {
  try {
    if (request.problem != https::RequestProblem::kNone) return ProblemReply(request.problem);
    const std::string_view path = request.path;
    if (path == kHealthPath) return Health(request);
    if (path == kTokenPath) return Token(request);
    if (path.starts_with(kOcrPrefix)) {
      // The endpoint name is copied out first, because `path` is a view into request.path and
      // moving the request may leave that view dangling.
      const std::string endpoint(path.substr(kOcrPrefix.size()));
      return Recognition(std::move(request), endpoint);
    }
    // An unknown path gets 404. An unknown endpoint under the OCR prefix keeps the status of
    // kUnsupported's row instead.
    https::HttpsReply reply = ErrorReply(ServiceError::kUnsupported);
    reply.status = 404;
    return reply;
  } catch (...) {
    // Out of memory, most likely: the request fails, the service goes on.
    return ErrorReply(ServiceError::kInternalError);
  }
}

// Any method but GET or HEAD gets 404.
https::HttpsReply RecognitionService::Health(const https::HttpsRequest& request) const {
  if (request.method != "GET" && request.method != "HEAD") {
    https::HttpsReply reply = ErrorReply(ServiceError::kUnsupported);
    reply.status = 404;
    return reply;
  }
  const std::optional<FormBody> query = FormBody::Parse(request.query);
  // Liveness is checked before the workers, so "?live" answers 200 even while the service is
  // draining or busy. A query that does not parse falls through to readiness.
  if (query && query->Find("live")) return TextReply(200, "ok");
  if (!workers_.Taking()) return TextReply(503, "draining");
  if (!workers_.HasRoom()) return TextReply(503, "busy");
  return TextReply(200, "ok");
}

https::HttpsReply RecognitionService::Token(const https::HttpsRequest& request) const {
  if (request.method != "POST") return RefusalReply(TokenRefusal::kMissingParameter);
  // The fields may come in the form body (our client) or in the query (the remote
  // service's documented form); the body wins.
  const std::optional<FormBody> body = FormBody::Parse(request.body);
  const std::optional<FormBody> query = FormBody::Parse(request.query);
  // A field's value is taken from the query only when the body lacks it or does not parse.
  const auto field = [&](std::string_view name) -> std::optional<std::string_view> {
    std::optional<std::string_view> value;
    if (body) value = body->Find(name);
    if (!value && query) value = query->Find(name);
    return value;
  };
  const std::optional<std::string_view> grant = field("grant_type");
  const std::optional<std::string_view> apiKey = field("client_id");
  const std::optional<std::string_view> secret = field("client_secret");
  // An empty client_id is refused here, while an empty secret is left for keys_.Matches to judge.
  if (!grant || !apiKey || !secret || apiKey->empty()) {
    return RefusalReply(TokenRefusal::kMissingParameter);
  }
  if (*grant != "client_credentials") return RefusalReply(TokenRefusal::kUnsupportedGrant);
  if (!keys_.Matches(*apiKey, *secret)) return RefusalReply(TokenRefusal::kUnknownClient);
  const std::string token = tokens_.Issue(*apiKey, std::chrono::system_clock::now());
  // An empty token from Issue is a failure and is answered as an internal error.
  if (token.empty()) return ErrorReply(ServiceError::kInternalError);
  https::HttpsReply reply;
  reply.body = TokenReplyJson(token);
  reply.result = "ok";
  return reply;
}

std::optional<ServiceError> RecognitionService::CheckToken(std::string_view queryText) const {
  const std::optional<FormBody> query = FormBody::Parse(queryText);
  const std::optional<std::string_view> token = query ? query->Find("access_token") : std::nullopt;
  if (!token || token->empty()) return ServiceError::kBadToken;
  const TokenCheck check = tokens_.Verify(*token, std::chrono::system_clock::now());
  if (check.verdict == TokenVerdict::kExpired) return ServiceError::kExpiredToken;
  // A valid token whose key keys_ no longer knows is refused like a bad one, so removing a key
  // stops its tokens already issued.
  if (check.verdict != TokenVerdict::kValid || !keys_.Knows(check.apiKey)) {
    return ServiceError::kBadToken;
  }
  return std::nullopt;
}

https::HttpsReply RecognitionService::Recognition(https::HttpsRequest request,
                                                  std::string_view endpointName) const {
  // The token first, as the remote service does: without one, nothing else is said.
  if (const std::optional<ServiceError> refusal = CheckToken(request.query)) {
    return ErrorReply(*refusal);
  }
  // The endpoint is looked up only after the token check, so a caller without a valid token learns
  // nothing about endpoint names.
  const Endpoint* endpoint = FindEndpoint(endpointName);
  if (endpoint == nullptr) return ErrorReply(ServiceError::kUnsupported);
  if (request.method != "POST") return ErrorReply(ServiceError::kBadRequest);
  FormPicture picture = PictureOfForm(request.body, *endpoint);
  // From here on the request holds only the picture's bytes, not its form.
  request.body = std::string();
  // The size goes into the error reply so that the refused picture's bytes are still reported.
  if (picture.error) return ErrorReply(*picture.error, picture.size);
  const std::size_t pictureBytes = picture.size;
  // Reads only the picture's header (sides and area), not the whole picture.
  if (const std::optional<ServiceError> refusal = CheckPicture(picture.bytes.view())) {
    return ErrorReply(*refusal, pictureBytes);
  }
  https::HttpsReply reply =
      Read(std::move(picture.bytes),
           endpoint->accurate ? engine::AccurateSettings() : engine::FastSettings(),
           picture.probability);
  reply.pictureBytes = pictureBytes;
  return reply;
}

https::HttpsReply RecognitionService::Read(ByteSet picture,
                                           const engine::RecognitionSettings& settings,
                                           bool probability) const {
  // The worker decodes the picture, so that a waiting request holds only its file's
  // bytes, not the decoded picture.
  auto promise = std::make_shared<std::promise<Reading>>();
  std::future<Reading> reading = promise->get_future();
  auto bytes = std::make_shared<ByteSet>(std::move(picture));
  // The promise and bytes are shared so that the queued task owns them, and settings is captured
  // by value. Every path through the task, the catch included, fills `result` before the single
  // set_value call.
  const bool queued = workers_.TrySubmit([this, promise, bytes, settings] {
    Reading result;
    try {
      // A stopping service answers what still waits "busy", for another instance.
      if (!workers_.Taking()) {
        result.error = ServiceError::kServiceBusy;
      } else if (const std::optional<Picture> decoded = DecodePicture(bytes->view())) {
        result.lines = engine_.Recognize(*decoded, settings);
      } else {
        result.error = ServiceError::kNotAPicture;
      }
    } catch (...) {
      result.lines.clear();
      result.error = ServiceError::kInternalError;
    }
    promise->set_value(std::move(result));
  });
  // When the pool refuses the task, the future is dropped without ever being waited on.
  if (!queued) return ErrorReply(ServiceError::kServiceBusy);
  // Blocks this thread until the worker sets the value.
  const Reading result = reading.get();
  if (result.error) return ErrorReply(*result.error);
  https::HttpsReply reply;
  // A log id is drawn only for a successful recognition.
  reply.body = RecognitionReplyJson(result.lines, probability, NextLogId());
  reply.result = "ok";
  return reply;
}

}  // namespace sorvanel::service
