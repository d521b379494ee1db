// The application's features fit together: every start-up step has exactly one owner, no page or
// layer is claimed twice, and the pages the shell opens by itself exist.
#include "application/features.h"

#include <gtest/gtest.h>

#include "application/core/shell/feature_registry.h"

using namespace vantrel;

TEST(Features, EveryPreloadStepHasExactlyOneOwnerInOrder) {
  FeatureRegistry r;
  registerFeatures(r);
  EXPECT_TRUE(r.problems().empty()) << r.problems().front();
  for (int n = 1; n <= kPreloadStepCount; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(r.preloadStepOwners(n).size(), 1u);
  }
  const auto steps = r.preloadSteps();
  ASSERT_EQ(steps.size(), static_cast<size_t>(kPreloadStepCount));
  // The owners the start-up order names, a sample at each end and in between.
  EXPECT_EQ(steps[0].owner, "pet map tile cache");
  EXPECT_EQ(steps[1].owner, "app identity");
  EXPECT_EQ(steps[10].owner, "car mode Bluetooth");
  EXPECT_EQ(steps[21].owner, "session position");
  EXPECT_EQ(steps[28].owner, "language");
}

TEST(Features, ShellPagesAndLayersAreRegisteredOnce) {
  FeatureRegistry r;
  registerFeatures(r);
  EXPECT_TRUE(r.problems().empty());
  for (const char* type :
       {"SplashScreen", "HomeScreen", "SetupScreen", "AppUpdateScreen", "SessionsScreen", "SettingsMfaScreen"}) {
    SCOPED_TRACE(type);
    const auto* page = r.page(type);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->build);
  }
  EXPECT_EQ(r.pages().size(), 6u);
  EXPECT_TRUE(r.rootLayer("BiometricEnrollmentListener"));
  EXPECT_TRUE(r.rootLayer("PasswordResetRequestListener"));
  EXPECT_FALSE(r.rootLayer("LivePerfHudHost"));
}
