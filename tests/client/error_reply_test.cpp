// What counts as the service's error reply: the rule the window and the command line
// share, and the code and message read from one.
#include "client/error_reply.h"

#include <gtest/gtest.h>

#include "tests/client/gbk.h"

namespace sorvanel {
namespace {

using client_test::Gbk;

TEST(ErrorReplyTest, WhichRepliesAreErrorReplies) {
  struct Case {
    const char* name;
    const char* reply;
    bool error;
    const char* code = "";
    const char* message = "";
  };
  const Case cases[] = {
      {"code and message", R"({"error_code":110,"error_msg":"invalid"})", true, "110", "invalid"},
      {"local service's code", R"({"error_code":1007,"error_msg":"not a picture"})", true, "1007",
       "not a picture"},
      {"code without message", R"({"error_code":1})", true, "1", ""},
      {"code as a text", R"({"error_code":"E42","error_msg":"x"})", true, "E42", "x"},
      {"Chinese message", R"({"error_code":17,"error_msg":"每天请求量超限额"})", true, "17",
       "每天请求量超限额"},
      // Recognised lines win over a code beside them: this row tells the rule apart
      // from "error_code present".
      {"code beside recognised lines", R"({"error_code":1,"words_result":[]})", false},
      {"recognised lines", R"({"words_result":[{"words":"a"}],"words_result_num":1})", false},
      {"no lines", R"({"words_result":[],"words_result_num":0})", false},
      {"no reply (no network)", "", false},
      {"not JSON", "<html>502</html>", false},
      {"token refusal", R"({"error":"invalid_client"})", false},
      {"array root", R"([{"error_code":1}])", false},
      {"null code", R"({"error_code":null})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Text reply = Gbk(c.reply);
    EXPECT_EQ(IsErrorReply(reply), c.error);
    JsonObject json;
    json.Parse(reply);
    const std::optional<ErrorReply> read = ReadErrorReply(json);
    ASSERT_EQ(read.has_value(), c.error);
    if (!read) continue;
    EXPECT_EQ(read->code, Gbk(c.code));
    EXPECT_EQ(read->message, Gbk(c.message));
  }
}

}  // namespace
}  // namespace sorvanel
