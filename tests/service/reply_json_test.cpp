#include "service/reply_json.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json_object.h"
#include "service/internal/recognition_reply.h"

namespace sorvanel::service {
namespace {

// Returns the string exactly as AppendJsonString writes it, surrounding quotes included.
std::string Quoted(std::string_view text) {
  std::string out;
  AppendJsonString(text, out);
  return out;
}

TEST(ReplyJsonTest, Strings) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "Hello world", "\"Hello world\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"control characters", std::string("\t\n\x01\0", 4), "\"\\u0009\\u000a\\u0001\\u0000\""},
      {"slash and DEL stay", "a/b\x7F", "\"a/b\x7F\""},
      {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", "\"\xE4\xB8\xAD\xE6\x96\x87\""},
      {"an emoji (four bytes)", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"a lone continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"a cut sequence at the end", "a\xE4\xB8", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"an overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"a surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Quoted(c.text), c.expected) << c.name;
}

TEST(ReplyJsonTest, Numbers) {
  struct Case {
    double number;
    const char* expected;
  };
  // The cases show short forms with up to six significant digits. 1e-7 is written as "1e-07", and
  // infinity is written as 0.
  const Case cases[] = {
      {0.5, "0.5"}, {0, "0"}, {1e-7, "1e-07"}, {0.981842, "0.981842"}, {1.0 / 0.0, "0"}};
  for (const Case& c : cases) {
    std::string out;
    AppendJsonNumber(c.number, out);
    EXPECT_EQ(out, c.expected) << c.number;
  }
}

TEST(RecognitionReplyTest, LinesWithAndWithoutProbability) {
  std::vector<engine::RecognizedLine> lines(2);
  lines[0].text = "Hello \"world\"";
  lines[0].average = 0.98765432;
  lines[0].variance = 0.001;
  lines[0].min = 0.5;
  lines[1].text = "second";
  // Without probabilities, each line carries only "words", and the keys appear in the order
  // log_id, words_result_num, words_result.
  EXPECT_EQ(RecognitionReplyJson(lines, false, 42),
            R"({"log_id":42,"words_result_num":2,"words_result":[{"words":"Hello \"world\""},)"
            R"({"words":"second"}]})");
  JsonObject reply;
  ASSERT_TRUE(reply.Parse(Text(RecognitionReplyJson(lines, true, 7))));
  EXPECT_EQ(reply.GetPropertyNumber("log_id"), 7);
  EXPECT_EQ(reply.GetPropertyNumber("words_result_num"), 2);
  EXPECT_EQ(reply.GetGeneralProperty("words_result[0].words"), Text("Hello \"world\""));
  // 0.98765432 comes back as 0.987654, rounded to six significant digits.
  EXPECT_DOUBLE_EQ(reply.GetPropertyNumber("words_result[0].probability.average"), 0.987654);
  EXPECT_DOUBLE_EQ(reply.GetPropertyNumber("words_result[0].probability.variance"), 0.001);
  EXPECT_DOUBLE_EQ(reply.GetPropertyNumber("words_result[0].probability.min"), 0.5);
  // With no lines the count is 0 and the array is empty.
  EXPECT_EQ(RecognitionReplyJson({}, true, 1),
            R"({"log_id":1,"words_result_num":0,"words_result":[]})");
}

TEST(RecognitionReplyTest, LogIdsDifferAndFitADouble) {
  const std::uint64_t first = NextLogId();
  const std::uint64_t second = NextLogId();
  EXPECT_NE(first, second);
  // Staying below 2^53 lets a JSON reader that holds numbers as doubles keep the id exactly.
  EXPECT_LT(first, std::uint64_t{1} << 53);
}

TEST(RecognitionReplyTest, TokenReply) {
  JsonObject reply;
  ASSERT_TRUE(reply.Parse(Text(TokenReplyJson("sv1.ab.1.cd"))));
  EXPECT_EQ(reply.GetGeneralProperty("access_token"), Text("sv1.ab.1.cd"));
  // 2592000 seconds is 30 days (30 × 86400).
  EXPECT_EQ(reply.GetPropertyNumber("expires_in"), 2592000);
  EXPECT_FALSE(reply.GetGeneralProperty("scope").empty());
}

}  // namespace
}  // namespace sorvanel::service
