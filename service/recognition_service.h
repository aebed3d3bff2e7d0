// The service's answers: what each request of the protocol gets, given the engine, the
// workers, the tokens and the accepted keys. This is the one place that knows the
// protocol's paths; HTTPS is https_server's, the engine knows nothing of either.
//
//   GET  /healthz                      200 "ok" while a worker can take a request; 503
//                                      "busy" while the workers' queue is full, 503
//                                      "draining" once the service stops (readiness)
//   GET  /healthz?live                 200 "ok" while the service answers (liveness)
//   POST /oauth/2.0/token              a token for an accepted key pair (the fields in
//                                      the form body or in the query)
//   POST /rest/2.0/ocr/v1/general_basic, webimage           engine::FastSettings()
//   POST /rest/2.0/ocr/v1/accurate_basic, general_enhanced  engine::AccurateSettings()
//                                      the lines of the picture in the form field
//                                      "image" (Base64), probabilities when the field
//                                      "probability" is "true" (not for webimage)
//   any other /rest/2.0/ocr/v1/...     the error reply kUnsupported
//   anything else                      404 with the error reply kUnsupported
//
// A recognition checks, in order: the token (query field access_token), the endpoint,
// the form, the picture's presence, its size before and after Base64 decoding, its
// header's sides and area (before it is decoded), and only then queues it for a worker,
// which decodes it and runs the engine. Refusals are the error replies of
// error_replies.h.
//
// Memory: a request holds its body (at most kMaxBodyBytes) while its form is read, then
// only the picture's bytes (at most kMaxPictureBytes) while it waits for a worker; the
// worker holds the decoded picture while the engine reads it.
//
// Handle is safe on many threads at once; it blocks while the engine reads the picture.
#ifndef SORVANEL_SERVICE_RECOGNITION_SERVICE_H_
#define SORVANEL_SERVICE_RECOGNITION_SERVICE_H_

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "encoding/text.h"
#include "engine/ocr_engine.h"
#include "https/https_server.h"
#include "service/accepted_keys.h"
#include "service/access_tokens.h"
#include "service/error_replies.h"
#include "service/worker_pool.h"

namespace sorvanel::service {

class RecognitionService {
 public:
  // The objects must outlive the service; none is changed by it.
  RecognitionService(const engine::OcrEngine& engine, WorkerPool& workers,
                     const AccessTokens& tokens, const AcceptedKeys& keys);

  // The reply to `request`. Neutral result: none fails; an unexpected failure is the
  // error reply kInternalError.
  https::HttpsReply Handle(https::HttpsRequest request) const;

 private:
  https::HttpsReply Health(const https::HttpsRequest& request) const;
  https::HttpsReply Token(const https::HttpsRequest& request) const;
  https::HttpsReply Recognition(https::HttpsRequest request, std::string_view endpoint) const;
  // kBadToken or kExpiredToken unless the query's access_token is valid for a known key.
  std::optional<ServiceError> CheckToken(std::string_view query) const;
  // Queues the picture for a worker and waits for its lines.
  https::HttpsReply Read(ByteSet picture, const engine::RecognitionSettings& settings,
                         bool probability) const;

  const engine::OcrEngine& engine_;
  WorkerPool& workers_;
  const AccessTokens& tokens_;
  const AcceptedKeys& keys_;
};

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_RECOGNITION_SERVICE_H_
