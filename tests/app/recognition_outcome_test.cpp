// What the service's answer to a recognition means for the window.
#include "app/recognition_outcome.h"

#include <gtest/gtest.h>

#include "encoding/charset.h"

namespace sorvanel {
namespace {

// Each case's reply is written in UTF-8 for readability and turned into GBK before ReadOutcome
// sees it. The function is therefore handed the bytes in the service's encoding, and the expected
// lines go through the same conversion before they are compared.
TEST(RecognitionOutcomeTest, AnswerToOutcome) {
  struct Case {
    const char* name;
    const char* reply;  // UTF-8
    // The transfer's own result. Any value but kNone should end in kUnreachable, whatever the
    // reply or the keys say.
    WebFailure failure;
    // Whether the keys were refused, passed alongside the reply. It yields kKeysRefused only when
    // the transfer did not fail.
    bool keysRefused;
    OutcomeKind kind;
    const char* lines = "";  // UTF-8, CR LF each
    const char* code = "";
  };
  // The cases show the following rules. 1005 and 1008 both map to kSizeLimits. Any other error
  // code becomes kServiceError and keeps its code. An error_code next to words_result still counts
  // as text. Lines whose words are all empty count as no text. A reply that is not JSON, or is
  // empty, is kBadReply.
  const Case cases[] = {
      {"lines", R"({"words_result":[{"words":"你好"},{"words":"b"}]})", WebFailure::kNone, false,
       OutcomeKind::kText, "你好\r\nb\r\n"},
      {"no lines", R"({"words_result":[],"words_result_num":0})", WebFailure::kNone, false,
       OutcomeKind::kNoText},
      {"empty lines only", R"({"words_result":[{"words":""}]})", WebFailure::kNone, false,
       OutcomeKind::kNoText},
      {"1007", R"({"error_code":1007,"error_msg":"not a picture"})", WebFailure::kNone, false,
       OutcomeKind::kNotPicture, "", "1007"},
      {"1008", R"({"error_code":1008,"error_msg":"too large"})", WebFailure::kNone, false,
       OutcomeKind::kSizeLimits, "", "1008"},
      {"1005", R"({"error_code":1005,"error_msg":"body too large"})", WebFailure::kNone, false,
       OutcomeKind::kSizeLimits, "", "1005"},
      {"1009", R"({"error_code":1009,"error_msg":"busy"})", WebFailure::kNone, false,
       OutcomeKind::kServiceError, "", "1009"},
      {"another service's code", R"({"error_code":216201,"error_msg":"image format error"})",
       WebFailure::kNone, false, OutcomeKind::kServiceError, "", "216201"},
      {"a code beside lines is no error", R"({"error_code":1,"words_result":[{"words":"a"}]})",
       WebFailure::kNone, false, OutcomeKind::kText, "a\r\n"},
      {"not JSON", "<html>502 Bad Gateway</html>", WebFailure::kNone, false,
       OutcomeKind::kBadReply},
      {"empty", "", WebFailure::kNone, false, OutcomeKind::kBadReply},
      // The transfer's failure wins over whatever arrived, and over the keys.
      {"refused", "", WebFailure::kRefused, true, OutcomeKind::kUnreachable},
      {"cut short", R"({"words_res)", WebFailure::kConnectionLost, false,
       OutcomeKind::kUnreachable},
      {"keys refused", R"({"error_code":110,"error_msg":"token invalid"})", WebFailure::kNone, true,
       OutcomeKind::kKeysRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The keys' verdict comes in as its own argument, not through the reply. So "keys refused"
    // depends on the flag, and the error 110 in its body is never what decides it.
    const RecognitionOutcome outcome =
        ReadOutcome(Utf8ToGbk(Text(c.reply)), c.failure, c.keysRefused);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.lines, Utf8ToGbk(Text(c.lines)));
    EXPECT_EQ(outcome.code, Text(c.code));
    // The outcome carries the transfer's failure only when the kind is kUnreachable. In every
    // other case it must be kNone, so a failure field left over from the reply cannot leak into
    // the window's texts.
    EXPECT_EQ(outcome.failure, c.kind == OutcomeKind::kUnreachable ? c.failure : WebFailure::kNone);
  }
}

}  // namespace
}  // namespace sorvanel
