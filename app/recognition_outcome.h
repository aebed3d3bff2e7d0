// What became of one picture the window sent (or would not send), told apart the way
// the window tells the user: text, no text, a file that is no picture, a picture too
// large or too small, a service that cannot be reached, keys that are refused, an
// error reply of the service, or a reply that is no reply at all.
//
// The error reply is the client's (client/error_reply.h). Its code is read with the
// codes of our local recognition service (1001 to 1010, the README's table) in mind:
// 1007 is a picture it does not read, 1005 and 1008 a picture too large or too small.
// Any other code, and every code of another service, is told as the service's error
// with its code and message.
//
// Thread safety: pure functions; safe on any thread.
// Neutral result: none; every answer has an outcome.
#ifndef SORVANEL_APP_RECOGNITION_OUTCOME_H_
#define SORVANEL_APP_RECOGNITION_OUTCOME_H_

#include <QString>

#include "encoding/text.h"
#include "web/web_failure.h"

namespace sorvanel {

enum class OutcomeKind {
  kText,          // recognised lines
  kNoText,        // the service read the picture and found no text
  kNotPicture,    // the file is no picture (by its first bytes, or the service's 1007)
  kSizeLimits,    // the picture is too large or too small (1005, 1008)
  kUnreachable,   // the exchange failed: nothing answers, a certificate, a time limit
  kKeysRefused,   // the service gives no token for the keys
  kServiceError,  // any other error reply: its code and message
  kBadReply,      // a reply that is empty or not JSON (a proxy's error page, say)
  kUnreadable,    // the file cannot be opened (`reason`)
  kEmptyFolder,   // a folder without a picture directly in it
};

struct RecognitionOutcome {
  OutcomeKind kind = OutcomeKind::kNoText;
  QString name;  // as the user knows the picture: its file name, "the pasted picture"
  Text lines;    // kText: the recognised lines, each ended by CR LF (936)
  Text code;     // an error reply's "error_code" (936)
  Text message;  // an error reply's "error_msg" (936)
  WebFailure failure = WebFailure::kNone;  // kUnreachable: why
  QString reason;                          // kUnreadable: the system's reason
};

// What the service's answer to a recognition means. `reply` is the recognition's
// reply (936), `failure` its exchange's failure, `keysRefused` whether the request had
// to go without a token because the service refused the keys.
[[nodiscard]] RecognitionOutcome ReadOutcome(const Text& reply, WebFailure failure,
                                             bool keysRefused);

}  // namespace sorvanel

#endif  // SORVANEL_APP_RECOGNITION_OUTCOME_H_
