// When sorvanel-ocr makes an exchange with the service again, and how long it waits.
//
// Token requests and recognitions only read, so both are safe to send again. An
// exchange whose connection is lost before the reply (an instance behind a balancer
// that went away), or that gets a gateway's own page in place of the service's reply
// (HTTP 502, 503 or 504 that is not JSON: a balancer with no instance to use at that
// moment), is passing; so is the service's busy answer to a recognition
// (recognition_job.h). Such an exchange is made up to kAttempts times in all, after
// waits that double from kFirstRetryWait (with a quarter of jitter, so that many jobs
// do not come back at once): 0.5, 1, 2 and 4 s, under 8 s in all, about what a service
// takes to clear its queue or a balancer to find a live instance.
//
// Thread safety: safe on any thread.
#ifndef SORVANEL_CLI_RETRY_POLICY_H_
#define SORVANEL_CLI_RETRY_POLICY_H_

#include <chrono>
#include <string>

#include "web/web_failure.h"

namespace sorvanel::cli {

inline constexpr int kAttempts = 5;
inline constexpr std::chrono::milliseconds kFirstRetryWait{500};

// Why an exchange that ended with `failure` and `httpStatus`, its reply read as JSON
// or not (`replyIsJson`), is worth making again; empty when it is not.
std::string PassingFailure(WebFailure failure, int httpStatus, bool replyIsJson);

// The wait before attempt `attempt` + 1 (attempt counts from 1): kFirstRetryWait
// doubled each time, less up to a quarter at random.
std::chrono::milliseconds RetryWait(int attempt);

// What --verbose tells of a retry: "REASON; trying again in N ms (attempt K of 5)".
std::string RetryNote(const std::string& reason, std::chrono::milliseconds wait, int attempt);

}  // namespace sorvanel::cli

#endif  // SORVANEL_CLI_RETRY_POLICY_H_
