#include "service/recognition_service.h"

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "encoding/base64.h"
#include "picture/picture.h"
#include "service/error_replies.h"
#include "service/form_body.h"
#include "service/internal/recognition_reply.h"
#include "service/request_limits.h"

namespace sorvanel::service {
namespace {

constexpr std::string_view kTokenPath = "/oauth/2.0/token";
constexpr std::string_view kHealthPath = "/healthz";
constexpr std::string_view kOcrPrefix = "/rest/2.0/ocr/v1/";

struct Endpoint {
  std::string_view name;
  bool accurate;        // engine::AccurateSettings() rather than engine::FastSettings()
  bool hasProbability;  // reads the "probability" field
};
constexpr Endpoint kEndpoints[] = {
    {"general_basic", false, true},
    {"accurate_basic", true, true},
    {"general_enhanced", true, true},
    {"webimage", false, false},
};

const Endpoint* FindEndpoint(std::string_view name) {
  for (const Endpoint& endpoint : kEndpoints) {
    if (endpoint.name == name) return &endpoint;
  }
  return nullptr;
}

https::HttpsReply ErrorReply(ServiceError kind, std::size_t pictureBytes = 0) {
  const ServiceErrorRow& row = ErrorRow(kind);
  https::HttpsReply reply;
  reply.status = row.httpStatus;
  reply.body = ErrorReplyJson(kind);
  reply.result = "error=" + std::to_string(row.errorCode);
  reply.pictureBytes = pictureBytes;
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

// What a worker hands back: the lines, or the refusal of a picture that would not
// decode.
struct Reading {
  std::optional<ServiceError> error;
  std::vector<engine::RecognizedLine> lines;
};

}  // namespace

RecognitionService::RecognitionService(const engine::OcrEngine& engine, WorkerPool& workers,
                                       const AccessTokens& tokens, const AcceptedKeys& keys)
    : engine_(engine), workers_(workers), tokens_(tokens), keys_(keys) {}

https::HttpsReply RecognitionService::Handle(const https::HttpsRequest& request) const {
  try {
    if (request.problem == https::RequestProblem::kBodyTooLarge) {
      return ErrorReply(ServiceError::kBodyTooLarge);
    }
    if (request.problem == https::RequestProblem::kMalformed)
      return ErrorReply(ServiceError::kBadRequest);
    const std::string_view path = request.path;
    if (path == kHealthPath && (request.method == "GET" || request.method == "HEAD")) {
      return https::HttpsReply{200, "text/plain", std::string("ok"), std::string("ok"), 0};
    }
    if (path == kTokenPath) return Token(request);
    if (path.starts_with(kOcrPrefix)) return Recognition(request, path.substr(kOcrPrefix.size()));
    https::HttpsReply reply = ErrorReply(ServiceError::kUnsupported);
    reply.status = 404;
    return reply;
  } catch (...) {
    // Out of memory, most likely: the request fails, the service goes on.
    return ErrorReply(ServiceError::kInternalError);
  }
}

https::HttpsReply RecognitionService::Token(const https::HttpsRequest& request) const {
  if (request.method != "POST") return RefusalReply(TokenRefusal::kMissingParameter);
  // The fields may come in the form body (our client) or in the query (the remote
  // service's documented form); the body wins.
  const std::optional<FormBody> body = FormBody::Parse(request.body);
  const std::optional<FormBody> query = FormBody::Parse(request.query);
  const auto field = [&](std::string_view name) -> std::optional<std::string_view> {
    std::optional<std::string_view> value;
    if (body) value = body->Find(name);
    if (!value && query) value = query->Find(name);
    return value;
  };
  const std::optional<std::string_view> grant = field("grant_type");
  const std::optional<std::string_view> apiKey = field("client_id");
  const std::optional<std::string_view> secret = field("client_secret");
  if (!grant || !apiKey || !secret || apiKey->empty()) {
    return RefusalReply(TokenRefusal::kMissingParameter);
  }
  if (*grant != "client_credentials") return RefusalReply(TokenRefusal::kUnsupportedGrant);
  if (!keys_.Matches(*apiKey, *secret)) return RefusalReply(TokenRefusal::kUnknownClient);
  const std::string token = tokens_.Issue(*apiKey, std::chrono::system_clock::now());
  if (token.empty()) return ErrorReply(ServiceError::kInternalError);
  https::HttpsReply reply;
  reply.body = TokenReplyJson(token);
  reply.result = "ok";
  return reply;
}

https::HttpsReply RecognitionService::Recognition(const https::HttpsRequest& request,
                                                  std::string_view endpointName) const {
  // The token first, as the remote service does: without one, nothing else is said.
  const std::optional<FormBody> query = FormBody::Parse(request.query);
  const std::optional<std::string_view> token = query ? query->Find("access_token") : std::nullopt;
  if (!token || token->empty()) return ErrorReply(ServiceError::kBadToken);
  const TokenCheck check = tokens_.Verify(*token, std::chrono::system_clock::now());
  if (check.verdict == TokenVerdict::kExpired) return ErrorReply(ServiceError::kExpiredToken);
  if (check.verdict != TokenVerdict::kValid || !keys_.Knows(check.apiKey)) {
    return ErrorReply(ServiceError::kBadToken);
  }

  const Endpoint* endpoint = FindEndpoint(endpointName);
  if (endpoint == nullptr) return ErrorReply(ServiceError::kUnsupported);
  if (request.method != "POST") return ErrorReply(ServiceError::kBadRequest);
  const std::optional<FormBody> form = FormBody::Parse(request.body);
  if (!form) return ErrorReply(ServiceError::kBadRequest);
  const std::optional<std::string_view> image = form->Find("image");
  if (!image || image->empty()) return ErrorReply(ServiceError::kNoPicture);
  if (const std::size_t size = Base64DecodedSize(*image); size > kMaxPictureBytes) {
    return ErrorReply(ServiceError::kPictureSize, size);
  }
  ByteSet decoded = Base64Decode(*image);
  if (decoded.empty()) return ErrorReply(ServiceError::kNotAPicture);
  const std::size_t pictureBytes = decoded.size();
  if (const std::optional<ServiceError> refusal = CheckPicture(decoded.view())) {
    return ErrorReply(*refusal, pictureBytes);
  }
  const bool probability =
      endpoint->hasProbability && form->Find("probability") == std::string_view("true");
  const engine::RecognitionSettings settings =
      endpoint->accurate ? engine::AccurateSettings() : engine::FastSettings();

  // The worker decodes the picture, so that a waiting request holds only its file's
  // bytes, not the decoded picture.
  auto promise = std::make_shared<std::promise<Reading>>();
  std::future<Reading> reading = promise->get_future();
  auto bytes = std::make_shared<ByteSet>(std::move(decoded));
  const bool queued = workers_.TrySubmit([this, promise, bytes, settings] {
    Reading result;
    try {
      const std::optional<Picture> picture = DecodePicture(bytes->view());
      if (picture) {
        result.lines = engine_.Recognize(*picture, settings);
      } else {
        result.error = ServiceError::kNotAPicture;
      }
    } catch (...) {
      result.lines.clear();
      result.error = ServiceError::kInternalError;
    }
    promise->set_value(std::move(result));
  });
  if (!queued) return ErrorReply(ServiceError::kServiceBusy, pictureBytes);
  const Reading result = reading.get();
  if (result.error) return ErrorReply(*result.error, pictureBytes);
  https::HttpsReply reply;
  reply.body = RecognitionReplyJson(result.lines, probability, NextLogId());
  reply.result = "ok";
  reply.pictureBytes = pictureBytes;
  return reply;
}

}  // namespace sorvanel::service
