/*
 * Turns a reply and its exchange's outcome into a ServiceReply whose error comes from the first
 * check that fails: transfer failure, then empty reply, then JSON that cannot be read, then an
 * error reply. CompactReply gives text only for a reply that was parsed.
 */
#include "cli/service_reply.h"

#include "client/error_reply.h"
#include "encoding/charset.h"

namespace sorvanel::cli {

ServiceReply ReadServiceReply(const Text& reply, WebFailure failure, int httpStatus,
                              const std::string& host) {
  ServiceReply result;
  result.text = reply;
  if (failure != WebFailure::kNone) {
    result.error = "cannot reach the service at " + host + ": " + WebFailureText(failure);
  } else if (reply.empty()) {
    result.error = "the service at " + host + " sent an empty reply";
  } else if (!(result.parsed = result.document.Parse(reply))) {
    result.error = "the service's reply is not JSON";
    if (httpStatus != 0 && httpStatus != 200)
      *result.error += " (HTTP " + std::to_string(httpStatus) + ")";
  } else if (const std::optional<ErrorReply> error = ReadErrorReply(result.document)) {
    result.error = "service error " + AnsiToUtf8(error->code).bytes() + ": " +
                   AnsiToUtf8(error->message).bytes();
  }
  return result;
}

std::optional<std::string> CompactReply(const ServiceReply& reply) {
  if (!reply.parsed) return std::nullopt;
  return AnsiToUtf8(reply.document.GetDataText()).bytes();
}

}  // namespace sorvanel::cli
