// The service's error replies: every refusal it gives, with its code and message, in
// one table, so that the codes stay stable and the README can list them.
//
// A recognition request that fails is answered with HTTP status 200 (413 for a body
// over the limit and 503 for "busy", see below) and the JSON
// {"error_code": N, "error_msg": "..."}, the shape of every error reply of the protocol;
// the client reads the body whatever the status. The codes are our own, from 1001 up,
// and never change meaning:
//
// clang-format off
//   error_code  kind            error_msg
//   1001        kBadToken       the access token is not valid
//   1002        kExpiredToken   the access token has expired
//   1003        kBadRequest     the request is not a well-formed form post
//   1004        kUnsupported    the local service does not offer this recognition
//   1005        kBodyTooLarge   the request body is larger than 40 MB
//   1006        kNoPicture      the request holds no picture
//   1007        kNotAPicture    not a JPEG, PNG, BMP, WebP, TIFF or GIF picture, or a
//                               damaged one
//   1008        kPictureSize    picture too large or too small: at most 10 MB, sides of
//                               15 to 8192 pixels, at most 40 megapixels
//   1009        kServiceBusy    the service is busy: try again shortly
//   1010        kInternalError  internal error
// clang-format on
//
// kBodyTooLarge goes out with HTTP status 413 rather than 200: a client that asked
// "Expect: 100-continue" then stops sending the body, which it would go on sending
// after a 2xx. kServiceBusy goes out with 503 and "Retry-After: 1" (a worker frees up
// within about a second at the engine's pace), so that a load balancer tries another
// instance and a client knows to come back, rather than taking it for a success.
// A request the transport could not read (https_server.h's RequestProblem) is
// kBadRequest with the transport's status (400, 408, 414, 431), or kServiceBusy when
// the bodies under way already fill their bound.
//
// The token endpoint refuses in OAuth 2's shape instead (RFC 6749, section 5.2):
// {"error": "...", "error_description": "..."}:
//
// clang-format off
//   status  error                   kind               error_description
//   401     invalid_client          kUnknownClient     unknown client_id or wrong client_secret
//   400     invalid_request         kMissingParameter  grant_type, client_id and client_secret
//                                                      are required
//   400     unsupported_grant_type  kUnsupportedGrant  only grant_type=client_credentials is
//                                                      supported
// clang-format on
//
// Pure functions over constant tables; safe on any thread. Neutral result: none fails.
#ifndef SORVANEL_SERVICE_ERROR_REPLIES_H_
#define SORVANEL_SERVICE_ERROR_REPLIES_H_

#include <string>

namespace sorvanel::service {

enum class ServiceError {
  kBadToken,
  kExpiredToken,
  kBadRequest,
  kUnsupported,
  kBodyTooLarge,
  kNoPicture,
  kNotAPicture,
  kPictureSize,
  kServiceBusy,
  kInternalError,
};

enum class TokenRefusal {
  kUnknownClient,
  kMissingParameter,
  kUnsupportedGrant,
};

struct ServiceErrorRow {
  ServiceError kind;
  int httpStatus;
  int errorCode;
  const char* message;
  int retryAfterSeconds;  // 0: no Retry-After
};

struct TokenRefusalRow {
  TokenRefusal kind;
  int httpStatus;
  const char* error;
  const char* description;
};

// The row of `kind` in the table above.
const ServiceErrorRow& ErrorRow(ServiceError kind);
const TokenRefusalRow& RefusalRow(TokenRefusal kind);

// The JSON body of the error reply: {"error_code":N,"error_msg":"..."}.
std::string ErrorReplyJson(ServiceError kind);

// The JSON body of the token refusal: {"error":"...","error_description":"..."}.
std::string RefusalReplyJson(TokenRefusal kind);

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_ERROR_REPLIES_H_
