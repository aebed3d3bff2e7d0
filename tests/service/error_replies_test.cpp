/*
 * Pins the service's error replies. For each ServiceError it checks the HTTP status, the numeric
 * code and the message, that no two kinds share a code, and that the JSON reply parses with
 * exactly error_code and error_msg. It then checks that token refusals come in OAuth form, with
 * error and error_description and no access_token.
 */
#include "service/error_replies.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "json/json_object.h"

namespace sorvanel::service {
namespace {

// The table as the README documents it: a change of a code or a message is a change
// of the protocol, and must be made here too.
TEST(ErrorRepliesTest, TheDocumentedTable) {
  struct Case {
    ServiceError kind;
    int status;
    int code;
  };
  // Only kBodyTooLarge (413) and kServiceBusy (503) change the HTTP status. Every other error
  // answers 200 and carries its code in the body.
  const Case cases[] = {
      {ServiceError::kBadToken, 200, 1001},     {ServiceError::kExpiredToken, 200, 1002},
      {ServiceError::kBadRequest, 200, 1003},   {ServiceError::kUnsupported, 200, 1004},
      {ServiceError::kBodyTooLarge, 413, 1005}, {ServiceError::kNoPicture, 200, 1006},
      {ServiceError::kNotAPicture, 200, 1007},  {ServiceError::kPictureSize, 200, 1008},
      {ServiceError::kServiceBusy, 503, 1009},  {ServiceError::kInternalError, 200, 1010},
  };
  std::set<int> codes;
  for (const Case& c : cases) {
    const ServiceErrorRow& row = ErrorRow(c.kind);
    EXPECT_EQ(row.kind, c.kind);
    EXPECT_EQ(row.httpStatus, c.status) << row.message;
    EXPECT_EQ(row.errorCode, c.code) << row.message;
    // set::insert returns false in `second` when the code is already there, which flags a code
    // given to two kinds.
    EXPECT_TRUE(codes.insert(row.errorCode).second) << "code used twice: " << row.errorCode;

    // The reply is JSON that the client's own reader takes apart.
    JsonObject reply;
    ASSERT_TRUE(reply.Parse(Text(ErrorReplyJson(c.kind)))) << ErrorReplyJson(c.kind);
    EXPECT_EQ(reply.GetPropertyNumber("error_code"), c.code);
    EXPECT_EQ(reply.GetGeneralProperty("error_msg"), Text(row.message));
    // Exactly two members, so the reply may carry no other fields.
    EXPECT_EQ(reply.MemberCount(), 2);
  }
}

TEST(ErrorRepliesTest, TokenRefusalsInOAuthShape) {
  struct Case {
    TokenRefusal kind;
    int status;
    const char* error;
  };
  const Case cases[] = {
      {TokenRefusal::kUnknownClient, 401, "invalid_client"},
      {TokenRefusal::kMissingParameter, 400, "invalid_request"},
      {TokenRefusal::kUnsupportedGrant, 400, "unsupported_grant_type"},
  };
  for (const Case& c : cases) {
    // An unknown client gets 401, and the request-shape refusals get 400.
    EXPECT_EQ(RefusalRow(c.kind).httpStatus, c.status);
    JsonObject reply;
    ASSERT_TRUE(reply.Parse(Text(RefusalReplyJson(c.kind))));
    EXPECT_EQ(reply.GetGeneralProperty("error"), Text(c.error));
    EXPECT_FALSE(reply.GetGeneralProperty("error_description").empty());
    EXPECT_FALSE(reply.PropertyExists("access_token"));
  }
}

}  // namespace
}  // namespace sorvanel::service
