// The service's error replies: every refusal it gives, with its code and message, in
// one table, so that the codes stay stable and the README can list them.
//
// A recognition request that fails is answered with HTTP status 200 (413 for a body
// over the limit, see below) and the JSON {"error_code": N, "error_msg": "..."}, as
// the remote service answers; the client reads the body whatever the status. The codes
// are the remote service's where the meaning is the same, so that programs written
// against it keep working.
//
//   error_code  kind            error_msg
//   110         kBadToken       Access token invalid or no longer valid
//   111         kExpiredToken   Access token expired
//   216100      kBadRequest     invalid param: the request is not a well-formed form post
//   216102      kUnsupported    Service not support: the local service does not offer this
//   recognition 216103      kBodyTooLarge   request body too large: at most 16 MB 216200 kNoPicture
//   empty image 216201      kNotAPicture    image format error: not a JPEG, PNG, BMP, WebP, TIFF or
//   GIF picture, or a damaged one 216202      kPictureSize    image size error: at most 10 MB,
//   sides of 15 to 8192 pixels, at most 40 megapixels 18          kServiceBusy    Open api qps
//   request limit reached: the service is busy, try again shortly 282000      kInternalError
//   internal error
//
// kBodyTooLarge goes out with HTTP status 413 rather than 200: a client that asked
// "Expect: 100-continue" then stops sending the body, which it would go on sending
// after a 2xx.
//
// The token endpoint refuses in OAuth 2's shape instead (RFC 6749, section 5.2):
// {"error": "...", "error_description": "..."}:
//
//   status  error                   kind                  error_description
//   401     invalid_client          kUnknownClient        unknown client_id or wrong client_secret
//   400     invalid_request         kMissingParameter     grant_type, client_id and client_secret
//   are required 400     unsupported_grant_type  kUnsupportedGrant     only
//   grant_type=client_credentials is supported
//
// Pure functions over constant tables; safe on any thread. Neutral result: none fails.
#ifndef SORVANEL_SERVER_ERROR_REPLIES_H_
#define SORVANEL_SERVER_ERROR_REPLIES_H_

#include <string>

namespace sorvanel::server {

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

}  // namespace sorvanel::server

#endif  // SORVANEL_SERVER_ERROR_REPLIES_H_
