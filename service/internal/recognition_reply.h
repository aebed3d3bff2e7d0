// INTERNAL to service/
// The JSON bodies of the service's successful replies: a recognition's lines and an
// access token. UTF-8, compact, in the remote service's shape.
//
// Pure functions (NextLogId aside, which is safe on any thread).
#ifndef SORVANEL_SERVICE_INTERNAL_RECOGNITION_REPLY_H_
#define SORVANEL_SERVICE_INTERNAL_RECOGNITION_REPLY_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ocr_engine.h"

namespace sorvanel::service {

// A number that names one reply, as the remote service's "log_id": distinct within a
// run of the service, starting at a random value, and below 2^53 so that any JSON
// reader holds it exactly.
std::uint64_t NextLogId();

// {"log_id":N,"words_result_num":n,"words_result":[{"words":"..."},...]}, the lines in
// the order given; with `probability` each entry also has
// "probability":{"average":x,"variance":y,"min":z}, rounded to six decimals.
std::string RecognitionReplyJson(const std::vector<engine::RecognizedLine>& lines, bool probability,
                                 std::uint64_t logId);

// {"access_token":"...","expires_in":2592000,"scope":"..."}.
std::string TokenReplyJson(std::string_view token);

}  // namespace sorvanel::service

#endif  // SORVANEL_SERVICE_INTERNAL_RECOGNITION_REPLY_H_
