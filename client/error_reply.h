// What counts as the recognition service's error reply, for every front end.
//
// The window and the command line both ask this: a reply is an error reply when it is
// a JSON object with an "error_code" member and no "words_result". A reply that carries
// recognised lines is never an error reply, whatever else it holds, and a token
// refusal ({"error": "invalid_client", ...}) is not one either: it comes from the token
// endpoint and is read there.
//
// Thread safety: pure functions of their arguments, safe on any thread.
// Neutral result: nullopt or false for a reply that is no error reply (also an empty
// reply or one that is not JSON: those are told apart by the caller, from the
// exchange's failure).
#ifndef SORVANEL_CLIENT_ERROR_REPLY_H_
#define SORVANEL_CLIENT_ERROR_REPLY_H_

#include <optional>

#include "encoding/text.h"
#include "json/json_object.h"

namespace sorvanel {

struct ErrorReply {
  Text code;     // "error_code" as its JSON text, e.g. 1007 (code page 936)
  Text message;  // "error_msg" as recognised text, empty when absent (code page 936)
};

// The code and message of `reply` (parsed) when it is an error reply.
[[nodiscard]] std::optional<ErrorReply> ReadErrorReply(const JsonObject& reply);

// Whether `reply` (936, as a recognition command returned it) is an error reply.
[[nodiscard]] bool IsErrorReply(const Text& reply);

}  // namespace sorvanel

#endif  // SORVANEL_CLIENT_ERROR_REPLY_H_
