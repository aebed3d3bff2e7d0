/*
 * Holds the two constant tables behind every error reply and turns a kind into its row or its JSON
 * body. Each lookup indexes a table directly by the enumerator's value, which holds only because a
 * compile-time check proves each row sits at its enumerator's position. The JSON builders read the
 * row and append its fields through the shared JSON helpers, so messages are escaped in one place.
 */
#include "service/error_replies.h"

#include <array>

#include "service/reply_json.h"

namespace sorvanel::service {
namespace {

// In the order of the enumeration; ErrorRow indexes it.
constexpr std::array<ServiceErrorRow, 10> kErrors = {{
    {ServiceError::kBadToken, 200, 1001, "the access token is not valid", 0},
    {ServiceError::kExpiredToken, 200, 1002, "the access token has expired", 0},
    {ServiceError::kBadRequest, 200, 1003, "the request is not a well-formed form post", 0},
    {ServiceError::kUnsupported, 200, 1004, "the local service does not offer this recognition", 0},
    {ServiceError::kBodyTooLarge, 413, 1005, "the request body is larger than 40 MB", 0},
    {ServiceError::kNoPicture, 200, 1006, "the request holds no picture", 0},
    {ServiceError::kNotAPicture, 200, 1007,
     "not a JPEG, PNG, BMP, WebP, TIFF or GIF picture, or a damaged one", 0},
    {ServiceError::kPictureSize, 200, 1008,
     "picture too large or too small: at most 10 MB, sides of 15 to 8192 pixels, at most 40 "
     "megapixels",
     0},
    {ServiceError::kServiceBusy, 503, 1009, "the service is busy: try again shortly", 1},
    {ServiceError::kInternalError, 200, 1010, "internal error", 0},
}};

constexpr std::array<TokenRefusalRow, 3> kRefusals = {{
    {TokenRefusal::kUnknownClient, 401, "invalid_client",
     "unknown client_id or wrong client_secret"},
    {TokenRefusal::kMissingParameter, 400, "invalid_request",
     "grant_type, client_id and client_secret are required"},
    {TokenRefusal::kUnsupportedGrant, 400, "unsupported_grant_type",
     "only grant_type=client_credentials is supported"},
}};

// Runs at compile time: a row moved out of order, or an enumerator inserted in the middle, stops
// the build instead of making ErrorRow hand back another kind's code.
constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kErrors.size(); ++i) {
    if (static_cast<std::size_t>(kErrors[i].kind) != i) return false;
  }
  for (std::size_t i = 0; i < kRefusals.size(); ++i) {
    if (static_cast<std::size_t>(kRefusals[i].kind) != i) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "the rows must follow the order of their enumerations");

}  // namespace

// The enumerator's value is the index: kPictureSize, the eighth enumerator, has value 7 and reads
// the row with code 1008.
const ServiceErrorRow& ErrorRow(ServiceError kind) {
  return kErrors[static_cast<std::size_t>(kind)];
}

const TokenRefusalRow& RefusalRow(TokenRefusal kind) {
  return kRefusals[static_cast<std::size_t>(kind)];
}

// For kServiceBusy this gives {"error_code":1009,"error_msg":"the service is busy: try again
// shortly"}; the status and Retry-After are read from the row separately.
std::string ErrorReplyJson(ServiceError kind) {
  const ServiceErrorRow& row = ErrorRow(kind);
  std::string out = "{\"error_code\":";
  AppendJsonInteger(row.errorCode, out);
  out += ",\"error_msg\":";
  AppendJsonString(row.message, out);
  out += "}";
  return out;
}

std::string RefusalReplyJson(TokenRefusal kind) {
  const TokenRefusalRow& row = RefusalRow(kind);
  std::string out = "{\"error\":";
  AppendJsonString(row.error, out);
  out += ",\"error_description\":";
  AppendJsonString(row.description, out);
  out += "}";
  return out;
}

}  // namespace sorvanel::service
