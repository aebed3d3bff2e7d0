/*
 * Builds the JSON bodies of successful replies: the recognized lines with an optional probability
 * block for each, and the token reply. Each reply also gets a process-wide log id that counts up
 * from a random start.
 */
#include "service/internal/recognition_reply.h"

#include <atomic>
#include <cmath>
#include <random>

#include "service/access_tokens.h"
#include "service/reply_json.h"

namespace sorvanel::service {
namespace {

// 2^53 is the largest range of integers a double holds exactly, so a client that reads log_id as a
// JavaScript number gets it unchanged.
constexpr std::uint64_t kLogIdLimit = std::uint64_t{1} << 53;

// The scopes the token grants: the recognitions this service offers.
constexpr char kScope[] = "ocr.general_basic ocr.accurate_basic ocr.general_enhanced ocr.webimage";

std::uint64_t FirstLogId() {
  std::random_device random;
  // Leaves room below 2^53 for a long run of replies.
  return ((std::uint64_t{random()} << 20) ^ random()) % (kLogIdLimit / 2);
}

double SixDecimals(double value) { return std::round(value * 1e6) / 1e6; }

}  // namespace

std::uint64_t NextLogId() {
  static std::atomic<std::uint64_t> next{FirstLogId()};
  // Relaxed order is enough, because ids only have to differ between threads. Past 2^53 the modulo
  // wraps them back to zero.
  return next.fetch_add(1, std::memory_order_relaxed) % kLogIdLimit;
}

std::string RecognitionReplyJson(const std::vector<engine::RecognizedLine>& lines, bool probability,
                                 std::uint64_t logId) {
  std::string out = "{\"log_id\":";
  AppendJsonInteger(static_cast<std::int64_t>(logId), out);
  out += ",\"words_result_num\":";
  AppendJsonInteger(static_cast<std::int64_t>(lines.size()), out);
  out += ",\"words_result\":[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"words\":";
    AppendJsonString(lines[i].text, out);
    if (probability) {
      out += ",\"probability\":{\"average\":";
      // Rounds to six decimals: 0.98765432 becomes 0.987654.
      AppendJsonNumber(SixDecimals(lines[i].average), out);
      out += ",\"variance\":";
      AppendJsonNumber(SixDecimals(lines[i].variance), out);
      out += ",\"min\":";
      AppendJsonNumber(SixDecimals(lines[i].min), out);
      out += '}';
    }
    out += '}';
  }
  out += "]}";
  return out;
}

std::string TokenReplyJson(std::string_view token) {
  std::string out = "{\"access_token\":";
  AppendJsonString(token, out);
  out += ",\"expires_in\":";
  AppendJsonInteger(kTokenLifetime.count(), out);
  out += ",\"scope\":";
  AppendJsonString(kScope, out);
  out += '}';
  return out;
}

}  // namespace sorvanel::service
