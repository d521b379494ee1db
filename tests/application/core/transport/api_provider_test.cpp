/*
 * Reads the provider twice from one container and expects the same client both times, with an
 * empty base URL, no access token and no auth headers.
 */
#include "application/core/transport/api_provider.h"

#include <gtest/gtest.h>

#include "platform/state/state.h"

namespace vantrel {
namespace {

TEST(ApiProvider, OneEmptyClientPerContainer) {
  platform::state::ProviderContainer container;
  auto api = container.read(apiProvider);
  ASSERT_TRUE(api);
  EXPECT_EQ(container.read(apiProvider), api);
  EXPECT_TRUE(api->baseUrl().empty());
  EXPECT_FALSE(api->accessToken().has_value());
  EXPECT_TRUE(api->authHeaders().empty());
}

}  // namespace
}  // namespace vantrel
