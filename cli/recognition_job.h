// One picture's way through sorvanel-ocr: prepared, sent to the service with the
// command the options name, and its reply turned into output, an exit status and, when
// it failed, a reason.
//
// Thread safety: RecognisePicture may run on several threads at once, each call with
// its own picture; the context is only read.
// Neutral result: a PictureResult with the failure's status and reason; nothing throws.
#ifndef SORVANEL_CLI_RECOGNITION_JOB_H_
#define SORVANEL_CLI_RECOGNITION_JOB_H_

#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/send_gate.h"
#include "encoding/text.h"

namespace sorvanel::cli {

struct PictureResult {
  ExitStatus status = ExitStatus::kText;
  std::string output;   // for standard output, UTF-8
  std::string message;  // the reason for standard error; empty when there is none to tell
  std::vector<std::string> retries = {};  // each retry and its reason, for --verbose
};

// A recognition is tried again as retry_policy.h says: a lost connection, a gateway's
// page, or the service's busy answer (error 1009, HTTP 503). Each busy answer also
// narrows the run's gate (send_gate.h), so that retries find room.

// What every picture of a run shares.
struct RunContext {
  const Options* options = nullptr;
  Text accessToken;
  std::string_view standardInput;  // the bytes of "-", read before the run
  std::string host;                // the service host, for messages
  SendGate* gate = nullptr;        // shared by the jobs; none: no bound of its own
};

// Recognises one picture (as given on the command line), trying again as said above.
PictureResult RecognisePicture(const RunContext& context, const std::string& picture);

// The result of a picture that never reached the service: `status` and, with --json,
// its JSON line carrying `error`. The reason has been told already, so the result
// carries no message.
PictureResult UnservedPicture(const Options& options, const std::string& picture, ExitStatus status,
                              const std::string& error);

}  // namespace sorvanel::cli

#endif  // SORVANEL_CLI_RECOGNITION_JOB_H_
