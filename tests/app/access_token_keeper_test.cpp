// The token keeper: a fetch replaces the token, and a released keeper keeps nothing,
// also from a fetch that ends after the release. What counts as an error reply is the
// client's rule (tests/client/error_reply_test.cpp).
#include "app/access_token_keeper.h"

#include <gtest/gtest.h>

#include <utility>

#include "client/service_config.h"
#include "tests/app/recognition_service.h"

namespace sorvanel {
namespace {

TEST(AccessTokenKeeperTest, FetchReplacesAndReleaseKeepsNothing) {
  test::RecognitionService service;
  ASSERT_TRUE(service.ok());
  const ServiceConfig previous = GetServiceConfig();
  ServiceConfig config;
  config.host = service.host();
  config.caFile = service.caFile();
  SetServiceConfig(config);

  AccessTokenKeeper keeper("SorvanelLocalApiKey00001", "SorvanelLocalSecretKey0000000001");
  EXPECT_EQ(keeper.Current(), Text());
  keeper.Fetch();
  EXPECT_EQ(keeper.Current(), Text("token-1"));
  service.RefuseTokens(1);
  keeper.Fetch();  // a refused fetch leaves no stale token behind
  EXPECT_EQ(keeper.Current(), Text());
  keeper.Fetch();
  EXPECT_EQ(keeper.Current(), Text("token-2"));
  keeper.Release();
  EXPECT_EQ(keeper.Current(), Text());
  keeper.Fetch();  // as a request still under way at the end would
  EXPECT_EQ(keeper.Current(), Text());
  SetServiceConfig(previous);
}

}  // namespace
}  // namespace sorvanel
