/*
 * Tests FormBody::Parse and Find. Names and values are percent-decoded after the body is split on
 * '&' and on each piece's first '='. A raw '+' is kept, the first of repeated names wins, and
 * empty pieces are skipped. Bad escapes, and more than kMaxFormFields fields, make Parse return
 * nothing.
 */
#include "service/form_body.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvanel::service {
namespace {

// A marker that no expected value in the table equals, so it can stand for "no such field".
constexpr const char* kAbsent = "<absent>";

TEST(FormBodyTest, Table) {
  struct Case {
    const char* name;
    std::string body;
    const char* field;
    std::string expected;  // kAbsent: no such field
  };
  // '+' is not turned into a space, so base64 values keep their plus signs. Escapes are decoded
  // only after splitting, which is why an escaped '&' stays inside its value.
  const Case cases[] = {
      {"the client's body", "image=QUJD%2BRA%3D%3D&probability=true", "image", "QUJD+RA=="},
      {"the second field", "image=QUJD&probability=true", "probability", "true"},
      {"a raw + stays a +", "image=ab+cd/ef==", "image", "ab+cd/ef=="},
      {"%2b in lower case", "image=ab%2bcd", "image", "ab+cd"},
      {"an escaped name", "ima%67e=x", "image", "x"},
      {"an escaped & inside a value", "a=1%262&b=3", "a", "1&2"},
      {"\"=\" inside a value", "a=b=c", "a", "b=c"},
      {"the first of two wins", "a=1&a=2", "a", "1"},
      {"empty pieces skipped", "&&a=1&&", "a", "1"},
      {"a field without =", "flag&a=1", "flag", ""},
      {"an empty value", "image=", "image", ""},
      {"a missing field", "image=abc", "probability", kAbsent},
      {"names are case-sensitive", "Image=abc", "image", kAbsent},
      {"an empty body", "", "image", kAbsent},
      {"a zero byte escaped", "a=%00", "a", std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    const std::optional<FormBody> form = FormBody::Parse(c.body);
    ASSERT_TRUE(form) << c.name;
    const std::optional<std::string_view> value = form->Find(c.field);
    // An absent field must give no value, which is different from a field present with an empty
    // value.
    if (c.expected == kAbsent) {
      EXPECT_FALSE(value) << c.name;
    } else {
      ASSERT_TRUE(value) << c.name;
      EXPECT_EQ(*value, c.expected) << c.name;
    }
  }
}

TEST(FormBodyTest, MalformedBodies) {
  struct Case {
    const char* name;
    std::string body;
  };
  // The last case builds kMaxFormFields + 1 pieces of "a=1". The trailing '&' adds only an empty
  // piece, which is skipped.
  const Case cases[] = {
      {"% at the end", "image=abc%"},
      {"% with one digit", "image=abc%2"},
      {"% with non-hex digits", "image=%zz"},
      {"% with one non-hex digit", "image=%2g&b=1"},
      {"a broken name", "im%ge=1"},
      {"one field too many",
       [] {
         std::string body;
         for (std::size_t i = 0; i <= kMaxFormFields; ++i) body += "a=1&";
         return body;
       }()},
  };
  for (const Case& c : cases) EXPECT_FALSE(FormBody::Parse(c.body)) << c.name;
}

TEST(FormBodyTest, AsManyFieldsAsTheLimit) {
  std::string body;
  // Distinct names f0, f1, … keep duplicates out of the count. With a limit of 3 the body would be
  // "f0=1&f1=1&f2=1&".
  for (std::size_t i = 0; i < kMaxFormFields; ++i) {
    body += 'f';
    body += std::to_string(i);
    body += "=1&";
  }
  const std::optional<FormBody> form = FormBody::Parse(body);
  ASSERT_TRUE(form);
  // The limit is inclusive: exactly kMaxFormFields fields parse.
  EXPECT_EQ(form->size(), kMaxFormFields);
}

}  // namespace
}  // namespace sorvanel::service
