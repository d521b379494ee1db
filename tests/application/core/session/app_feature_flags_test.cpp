/*
 * Checks how the feature switches and client version limits are read from JSON, written back,
 * saved in the preferences and kept in step with the server. The JSON tests need no set-up, and
 * the saved copy is tested on a temporary preferences file. The server test drives the whole path:
 * a session that goes online makes the provider fetch the flags, which change its state and are
 * then saved. Preferences are reached through a replaceable process-wide instance, so each test
 * that swaps it puts the former one back.
 */
#include "application/core/session/app_feature_flags.h"

#include <gtest/gtest.h>

#include "application/core/transport/api_provider.h"
#include "application/core/session/session_state.h"
#include "platform/prefs/preferences.h"
#include "support/fake_clock_steps.h"
#include "support/shared_state_fixture.h"

namespace {

using namespace std::chrono_literals;
using vantrel::AppFeatureFlags;
using nlohmann::json;

TEST(AppFeatureFlagsJson, ReadingRules) {
  // Bad input falls back field by field and does not throw. " 2.8.2 " is trimmed and kept, while
  // "2.8", "v2.8.2" and the number 282 leave the version unset. An array in place of an object
  // gives all defaults.
  struct Case {
    json in;
    AppFeatureFlags expected;
  } cases[] = {
      {json::object(), {}},
      {{{"kittenModuleEnabled", "false"}}, {}},  // only the boolean false turns a switch off
      {{{"kittenModuleEnabled", false}, {"issuesUiEnabled", 0}, {"diagnosticMenuEnabled", false}},
       {false, true, false, std::nullopt, std::nullopt}},
      {{{"minClientVersion", " 2.8.2 "}, {"liveClientVersion", "2.9.0"}}, {true, true, true, "2.8.2", "2.9.0"}},
      {{{"minClientVersion", "2.8"}}, {}},
      {{{"minClientVersion", "v2.8.2"}}, {}},
      {{{"minClientVersion", 282}}, {}},
      {json::array(), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(AppFeatureFlags::fromJson(c.in), c.expected) << c.in.dump();
}

TEST(AppFeatureFlagsJson, WritingKeepsMinAsNullAndLiveOnlyWhenSet) {
  EXPECT_EQ(AppFeatureFlags{}.toJson().dump(),
            R"({"kittenModuleEnabled":true,"issuesUiEnabled":true,"diagnosticMenuEnabled":true,"minClientVersion":null})");
  AppFeatureFlags f{false, true, true, "2.8.2", "2.9.1"};
  EXPECT_EQ(f.toJson().dump(),
            R"({"kittenModuleEnabled":false,"issuesUiEnabled":true,"diagnosticMenuEnabled":true,)"
            R"("minClientVersion":"2.8.2","liveClientVersion":"2.9.1"})");
  // Reading back what was written must give equal flags, or a saved copy would change on the next
  // load.
  EXPECT_EQ(AppFeatureFlags::fromJson(f.toJson()), f);
}

TEST(AppFeatureFlagsJson, LocalCopyLoadsOrFallsBackToDefaults) {
  testsupport::TempDir dir;
  platform::prefs::Preferences prefs(dir.path() / "prefs.json", {.writeInBackground = false});
  // The instance now points at a local object, so the former pointer is kept and restored before
  // `prefs` goes out of scope.
  auto* previous = platform::prefs::Preferences::setInstanceForTesting(&prefs);
  EXPECT_EQ(platform::blockOn(vantrel::loadSavedAppFeatureFlags()), AppFeatureFlags{});
  // The keys left out here keep their defaults, so `kittenModuleEnabled` loads as true.
  prefs.setString(vantrel::kAppFeatureFlagsPrefKey, R"({"issuesUiEnabled":false,"minClientVersion":"3.0.0"})");
  EXPECT_EQ(platform::blockOn(vantrel::loadSavedAppFeatureFlags()),
            (AppFeatureFlags{true, false, true, "3.0.0", std::nullopt}));
  // The first text is broken JSON; the other two parse but are not objects. All three must load as
  // defaults.
  for (const char* damaged : {"{not json", "[1,2]", "\"text\""}) {
    prefs.setString(vantrel::kAppFeatureFlagsPrefKey, damaged);
    EXPECT_EQ(platform::blockOn(vantrel::loadSavedAppFeatureFlags()), AppFeatureFlags{}) << damaged;
  }
  platform::prefs::Preferences::setInstanceForTesting(previous);
}

class AppFeatureFlagsServerTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the lines below use `container_` and `dir_`.
    SharedStateTest::SetUp();
    // The session's states are set by hand here; its own start-up stays off.
    vantrel::setInput(*container_, vantrel::sessionEnvironmentProvider, vantrel::SessionEnvironment{.startOnBuild = false});
    prefs_ = std::make_unique<platform::prefs::Preferences>(dir_->path() / "prefs.json",
                                                            platform::prefs::Preferences::Options{false});
    previous_ = platform::prefs::Preferences::setInstanceForTesting(prefs_.get());
  }
  void TearDown() override {
    SharedStateTest::TearDown();
    // This must happen before the fixture is destroyed, since `prefs_` dies with it and the
    // instance would be left pointing at freed memory.
    platform::prefs::Preferences::setInstanceForTesting(previous_);
  }
  // Fetches the user with `token_`, so call `signIn` first. It replaces the whole session state,
  // and the two calls in the test differ in `offline` alone.
  void setSession(bool offline) {
    auto me = server_->call("GET", "/api/users/me", nullptr, token_)["user"];
    platform::state::notifierOf(*container_, vantrel::sessionProvider)
        .setSession(vantrel::SessionState{.isReady = true, .me = vantrel::AppUser::fromJson(me), .offline = offline});
  }
  std::unique_ptr<platform::prefs::Preferences> prefs_;
  platform::prefs::Preferences* previous_ = nullptr;
};

TEST_F(AppFeatureFlagsServerTest, FollowsTheServerOnlyWhileSignedInAndOnline) {
  signIn();
  container_->read(vantrel::apiProvider)->configure(token_, "");
  // The server now differs from the default of true, so the value of `issuesUiEnabled` tells
  // whether the provider has taken the server's answer.
  server_->call("PATCH", "/api/admin/feature-flags", {{"issuesUiEnabled", false}}, token_);
  platform::SubscriptionBag subs;
  // The callback is empty; what counts is the subscription, which keeps the provider watched until
  // `subs` goes out of scope.
  subs += container_->watch(vantrel::appFeatureFlagsProvider, [](const AppFeatureFlags&) {});
  auto flags = [&] { return container_->read(vantrel::appFeatureFlagsProvider); };

  // Signed in but offline: no request.
  setSession(true);
  ASSERT_TRUE(testsupport::settleRealWork());  // a request would be answered by now
  EXPECT_TRUE(flags().issuesUiEnabled);
  EXPECT_FALSE(prefs_->contains(vantrel::kAppFeatureFlagsPrefKey));

  setSession(false);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !flags().issuesUiEnabled; }));
  // Saving is waited for separately, because the new state can be visible before the copy is
  // stored.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return prefs_->contains(vantrel::kAppFeatureFlagsPrefKey); }));
  auto saved = json::parse(*prefs_->getString(vantrel::kAppFeatureFlagsPrefKey));
  EXPECT_TRUE(saved.contains("minClientVersion") && saved["minClientVersion"].is_null());
  EXPECT_FALSE(saved.contains("liveClientVersion"));

  // A realtime push of a change applies at once.
  server_->call("PATCH", "/api/admin/feature-flags", {{"minClientVersion", "2.8.2"}}, token_);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return flags().minClientVersion == "2.8.2"; }));

  // An admin change through the notifier.
  auto& n = platform::state::notifierOf(*container_, vantrel::appFeatureFlagsProvider);
  auto after = platform::blockOn(n.patch({{"kittenModuleEnabled", false}}), 10s);
  // There is no pumping between the patch and these checks: once the task completes, both its
  // result and the provider's state must hold the change.
  EXPECT_FALSE(after.kittenModuleEnabled);
  EXPECT_FALSE(flags().kittenModuleEnabled);
}

}  // namespace
