/*
 * ReadOutcome classifies one service answer by a fixed precedence: a failed exchange first, then
 * refused keys, then an empty or unparsable reply, then an error reply sorted by its code, and
 * only then the recognised text. An outcome starts as kNoText, so a readable reply without text
 * keeps that kind.
 */
#include "app/recognition_outcome.h"

#include <optional>

#include "client/error_reply.h"
#include "client/text_extraction.h"
#include "json/json_object.h"

namespace sorvanel {
namespace {

// The local recognition service's codes that the window tells in words of its own.
constexpr char kBodyTooLarge[] = "1005";
constexpr char kNotAPicture[] = "1007";
constexpr char kPictureSize[] = "1008";

// Whether the lines hold anything besides line breaks.
bool HasText(const Text& lines) {
  // A reply of only line breaks, such as "\r\n\r\n", counts as no text.
  return lines.view().find_first_not_of("\r\n") != std::string_view::npos;
}

}  // namespace

RecognitionOutcome ReadOutcome(const Text& reply, WebFailure failure, bool keysRefused) {
  RecognitionOutcome outcome;
  if (failure != WebFailure::kNone) {
    outcome.kind = OutcomeKind::kUnreachable;
    outcome.failure = failure;
    return outcome;
  }
  if (keysRefused) {
    outcome.kind = OutcomeKind::kKeysRefused;
    return outcome;
  }
  JsonObject json;
  // An empty reply is treated the same as one that does not parse.
  if (reply.empty() || !json.Parse(reply)) {
    outcome.kind = OutcomeKind::kBadReply;
    return outcome;
  }
  if (const std::optional<ErrorReply> error = ReadErrorReply(json)) {
    outcome.code = error->code;
    outcome.message = error->message;
    if (error->code == Text(kNotAPicture)) {
      outcome.kind = OutcomeKind::kNotPicture;
    } else if (error->code == Text(kPictureSize) || error->code == Text(kBodyTooLarge)) {
      outcome.kind = OutcomeKind::kSizeLimits;
    } else {
      outcome.kind = OutcomeKind::kServiceError;
    }
    return outcome;
  }
  // The lines are taken from the raw reply, not from the parsed object.
  const Text lines = ExtractRecognizedText(reply);
  if (HasText(lines)) {
    outcome.kind = OutcomeKind::kText;
    outcome.lines = lines;
  }
  return outcome;
}

}  // namespace sorvanel
