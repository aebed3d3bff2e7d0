/*
 * Carries one picture from PreparePicture through the command the options choose, with retries, to
 * a PictureResult. Each attempt runs inside the shared gate. The reply is read together with the
 * thread's last web failure and HTTP status, and RetryReason decides whether to wait and try
 * again. Text recognition turns the reply into lines or JSON and may report no text; the other
 * recognitions print the compacted reply.
 */
#include "cli/recognition_job.h"

#include <thread>

#include "cli/output_format.h"
#include "cli/picture_input.h"
#include "cli/retry_policy.h"
#include "cli/service_reply.h"
#include "client/other_recognitions.h"
#include "client/text_recognition.h"
#include "web/web_failure.h"

namespace sorvanel::cli {
namespace {

// Runs the command the options name; the result is the command's reply.
Text RunCommand(const Options& options, const Text& token, const Text& picture) {
  switch (options.recognition) {
    case Recognition::kText:
      return RecognizeText(options.kind, token, picture, options.probability);
    case Recognition::kIdCard:
      // The third argument asks for the photo side, so it is true unless --back was given.
      return RecognizeIdCard(token, options.detectDirection, !options.idCardBack,
                             options.detectRisk, picture);
    case Recognition::kBankCard:
      return RecognizeBankCard(token, picture);
    case Recognition::kPlate:
      return RecognizeLicensePlate(token, options.multiPlate, picture);
    case Recognition::kWebImage:
      return RecognizeWebImage(token, picture);
  }
  // Reached only for a value outside the enumerators; the empty reply is then read like any other.
  return Text();
}

PictureResult TextResult(const Options& options, const std::string& picture,
                         const ServiceReply& reply) {
  PictureResult result;
  std::vector<RecognisedLine> lines;
  if (reply.error) {
    result.status = ExitStatus::kService;
    result.message = *reply.error;
  } else {
    lines = RecognisedLines(reply.document, options.probability);
    bool anyText = false;
    // Zero lines and lines that are all empty both count as no text, giving kNoText.
    for (const RecognisedLine& line : lines) anyText = anyText || !line.text.empty();
    if (!anyText) {
      result.status = ExitStatus::kNoText;
      result.message = "no text found";
    }
  }
  // With --json a line is written even for a failed reply, carrying the reply and the message;
  // plain output has no lines then.
  result.output =
      options.json ? JsonLine(picture, lines, &reply, result.message) : PlainLines(lines);
  return result;
}

// The other recognitions print the service's reply itself, one line a picture.
PictureResult ReplyResult(const ServiceReply& reply) {
  PictureResult result;
  if (reply.error) {
    result.status = ExitStatus::kService;
    result.message = *reply.error;
  }
  // A newline is added so that each picture's reply stands on its own line.
  if (std::optional<std::string> compact = CompactReply(reply)) result.output = *compact + "\n";
  return result;
}

constexpr char kBusy[] = "the service is busy";

// Why a recognition is worth sending again; empty when it is not.
std::string RetryReason(const ServiceReply& reply, WebFailure failure, int httpStatus) {
  if (reply.parsed && reply.document.PropertyExists("error_code") &&
      reply.document.GetPropertyNumber("error_code") == 1009) {
    return kBusy;
  }
  return PassingFailure(failure, httpStatus, reply.parsed);
}

}  // namespace

PictureResult RecognisePicture(const RunContext& context, const std::string& picture) {
  const Options& options = *context.options;
  const PreparedPicture prepared = PreparePicture(picture, context.standardInput);
  if (!prepared.picture) {
    PictureResult result =
        UnservedPicture(options, picture, ExitStatus::kUnreadable, prepared.error);
    // Unlike the files checked in main, a failed download or memfd has not been told yet, so the
    // reason goes back as the message.
    result.message = prepared.error;
    return result;
  }
  std::vector<std::string> retries;
  for (int attempt = 1;; ++attempt) {
    // The gate is held only while the request runs, and released before the wait, so a sleeping
    // retry takes no slot.
    if (context.gate != nullptr) context.gate->Enter();
    const Text reply = RunCommand(options, context.accessToken, prepared.picture->address());
    // The command's last exchange is its recognition request, made on this thread.
    const WebFailure failure = LastWebFailure();
    const int httpStatus = LastHttpStatus();
    const ServiceReply read = ReadServiceReply(reply, failure, httpStatus, context.host);
    const std::string reason = RetryReason(read, failure, httpStatus);
    // Only a busy answer narrows the gate; other passing failures release it as usual.
    if (context.gate != nullptr) context.gate->Leave(reason == kBusy);
    // On the last attempt the result is built from whatever came back, even if it could have been
    // retried.
    if (reason.empty() || attempt == kAttempts) {
      PictureResult result = options.recognition == Recognition::kText
                                 ? TextResult(options, picture, read)
                                 : ReplyResult(read);
      result.retries = std::move(retries);
      return result;
    }
    const std::chrono::milliseconds wait = RetryWait(attempt);
    // Notes are only kept here and told by the caller in picture order, with --verbose.
    retries.push_back(RetryNote(reason, wait, attempt));
    std::this_thread::sleep_for(wait);
  }
}

// Without --json nothing is written for such a picture; only its status counts toward the exit
// status.
PictureResult UnservedPicture(const Options& options, const std::string& picture, ExitStatus status,
                              const std::string& error) {
  PictureResult result;
  result.status = status;
  if (options.json) result.output = JsonLine(picture, {}, nullptr, error);
  return result;
}

}  // namespace sorvanel::cli
