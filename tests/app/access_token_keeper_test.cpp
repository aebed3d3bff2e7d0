// The token keeper: a fetch replaces the token, and a released keeper keeps nothing,
// also from a fetch that ends after the release. What counts as an error reply is the
// client's rule (tests/client/error_reply_test.cpp).
#include "app/access_token_keeper.h"

#include <gtest/gtest.h>

#include <utility>

#include "client/service_config.h"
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

// The unreachable hook is asked only when no service answers, never for refused keys or
// a gateway's error page, and a fetch is made once more when it says one answers now.
TEST(AccessTokenKeeperTest, UnreachableHookOnlyWhenNoServiceAnswers) {
  test::OcrTestService service;
  test::OcrTestService started;  // what the hook "starts"
  ASSERT_TRUE(service.ok() && started.ok());
  const test::ServiceConfigScope config(service.host(), service.caFile());
  int calls = 0;
  bool answersNow = false;
  AccessTokenKeeper keeper(ApiKey, SecretKey);
  keeper.SetUnreachableHook([&] {
    ++calls;
    if (answersNow) {
      ServiceConfig moved = GetServiceConfig();
      moved.host = Text(started.host());
      SetServiceConfig(moved);
    }
    return answersNow;
  });
  keeper.Fetch();
  EXPECT_EQ(calls, 0);
  service.RefuseTokens(1);
  keeper.Fetch();
  EXPECT_EQ(keeper.LastFetch(), TokenFetch::kRefused);
  EXPECT_EQ(calls, 0);
  // A balancer's own error page is no refusal of the keys.
  service.GatewayTokens(1);
  keeper.Fetch();
  EXPECT_EQ(keeper.LastFetch(), TokenFetch::kNoToken);
  EXPECT_EQ(calls, 0);

  service.Stop();
  keeper.Fetch();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(keeper.LastFetch(), TokenFetch::kUnreachable);
  answersNow = true;
  keeper.Fetch();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(keeper.LastFetch(), TokenFetch::kFetched);
  EXPECT_EQ(keeper.Current(), Text("tok-7"));
  EXPECT_EQ(started.TokenRequests(), 1);
}

}  // namespace
}  // namespace sorvanel
