/*
 * Decides whether a failed exchange is worth making again, how long to wait before the next
 * attempt and how a retry is reported, so that the reason from PassingFailure and the wait from
 * RetryWait go together into RetryNote.
 */
#include "cli/retry_policy.h"

#include <random>

namespace sorvanel::cli {

std::string PassingFailure(WebFailure failure, int httpStatus, bool replyIsJson) {
  if (failure == WebFailure::kConnectionLost || failure == WebFailure::kTlsFailed) {
    return std::string("the connection was lost (") + WebFailureText(failure) + ")";
  }
  if (failure == WebFailure::kNone && !replyIsJson &&
      (httpStatus == 502 || httpStatus == 503 || httpStatus == 504)) {
    return "the gateway answered HTTP " + std::to_string(httpStatus);
  }
  return std::string();
}

std::chrono::milliseconds RetryWait(int attempt) {
  thread_local std::minstd_rand random(std::random_device{}());
  const auto full = kFirstRetryWait * (1 << (attempt - 1));
  // Takes off 0 to 25 percent of the doubled wait: for attempt 3, full is 2000 ms, and a draw of
  // 25 gives 1500 ms.
  return full - full * static_cast<int>(random() % 26) / 100;
}

std::string RetryNote(const std::string& reason, std::chrono::milliseconds wait, int attempt) {
  return reason + "; trying again in " + std::to_string(wait.count()) + " ms (attempt " +
         std::to_string(attempt + 1) + " of " + std::to_string(kAttempts) + ")";
}

}  // namespace sorvanel::cli
