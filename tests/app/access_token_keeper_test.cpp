// The token keeper: a fetch replaces the token, and a released keeper keeps nothing,
// also from a fetch that ends after the release. What counts as an error reply is the
// client's rule (tests/client/error_reply_test.cpp).
#include "app/access_token_keeper.h"

#include <gtest/gtest.h>

#include <utility>

#include "client/service_keys.h"
#include "tests/support/ocr_test_service.h"
#include "tests/support/service_config_scope.h"

namespace sorvanel {
namespace {

TEST(AccessTokenKeeperTest, FetchReplacesAndReleaseKeepsNothing) {
  test::OcrTestService service;
  ASSERT_TRUE(service.ok());
  const test::ServiceConfigScope config(service.host(), service.caFile());

  AccessTokenKeeper keeper(ApiKey, SecretKey);
  EXPECT_EQ(keeper.Current(), Text());
  keeper.Fetch();
  EXPECT_EQ(keeper.Current(), Text("tok-7"));
  service.RefuseTokens(1);
  keeper.Fetch();  // a refused fetch leaves no stale token behind
  EXPECT_EQ(keeper.Current(), Text());
  service.ExpireTokens();
  keeper.Fetch();
  EXPECT_EQ(keeper.Current(), Text("tok-8"));
  keeper.Release();
  EXPECT_EQ(keeper.Current(), Text());
  keeper.Fetch();  // as a request still under way at the end would
  EXPECT_EQ(keeper.Current(), Text());
}

}  // namespace
}  // namespace sorvanel
