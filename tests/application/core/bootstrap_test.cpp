/*
 * Runs the startup preference bootstrap against a throwaway preferences file and checks what it
 * leaves in the preloaded values, the store and a provider container. The fixture swaps the
 * process-wide preferences instance for its own; a bootstrap test then stores any keys it needs,
 * runs the bootstrap to completion and reads the results. The session position test calls save and
 * load directly instead. Preloaded values and the position cache live outside the fixture, so they
 * are reset between tests.
 */
#include "application/core/prefs_bootstrap.h"

#include <gtest/gtest.h>

#include "application/core/app_identity.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/layout_mode.h"
#include "application/core/page_animations.h"
#include "application/core/session_position.h"
#include "application/l10n/app_localizations.h"
#include "platform/prefs/preferences.h"
#include "support/test_env.h"

using namespace vantrel;

namespace {

// The members outlive TearDown, so the old instance is back in place before prefs_ is destroyed;
// otherwise the global pointer would dangle. dir_ is declared first and so destroyed last, after
// the preferences that use its path.
class BootstrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = std::make_unique<platform::prefs::Preferences>(dir_.path() / "prefs.json",
                                                            platform::prefs::Preferences::Options{.writeInBackground = false});
    previous_ = platform::prefs::Preferences::setInstanceForTesting(prefs_.get());
    // The cache outlives a test, so a position loaded earlier would hide this test's empty store.
    resetSessionPositionCacheForTesting();
  }
  void TearDown() override {
    platform::prefs::Preferences::setInstanceForTesting(previous_);
    // These values are not held in the container, so without this a test that ends with identity 1
    // or the desktop layout would leak them into the next one.
    preloadAppIdentityIndex(0);
    preloadAppLayoutPreference(AppLayoutPreference::auto_);
    preloadAppLanguage(AppLanguage::system);
    preloadPageAnimations(true);
    resetSessionPositionCacheForTesting();
  }
  testsupport::TempDir dir_;
  std::unique_ptr<platform::prefs::Preferences> prefs_;
  platform::prefs::Preferences* previous_ = nullptr;
  platform::state::ProviderContainer container_;
};

}  // namespace

TEST_F(BootstrapTest, RunsEveryStepInOrder) {
  std::vector<int> trace;
  platform::blockOn(bootstrapPrefsAndDesktopWindow(container_, &trace));
  // The size is asserted first because the loop indexes up to 28, and a shorter trace would be
  // read out of bounds.
  ASSERT_EQ(trace.size(), 29u);
  for (int i = 0; i < 29; ++i) EXPECT_EQ(trace[i], i + 1);
}

TEST_F(BootstrapTest, FreshInstallGivesDefaultsAndWritesTheIdentity) {
  platform::blockOn(bootstrapPrefsAndDesktopWindow(container_));
  EXPECT_EQ(preloadedAppIdentityIndex(), 0);
  EXPECT_EQ(prefs_->getInt("app_identity_index"), 0);
  EXPECT_EQ(preloadedAppLayoutPreference(), AppLayoutPreference::auto_);
  EXPECT_EQ(preloadedAppLanguage(), AppLanguage::system);
  EXPECT_FALSE(preloadedOpenLastTabOnStart());
  auto pos = platform::blockOn(loadSavedSessionPosition());
  EXPECT_EQ(pos.homeTab, 0);
  EXPECT_FALSE(pos.hasConversation());
  EXPECT_TRUE(platform::blockOn(loadSavedRouteStack()).empty());
}

TEST_F(BootstrapTest, StoredValuesArePreloadedAndNormalised) {
  prefs_->setInt("app_identity_index", 5);
  prefs_->setString("app_layout_preference_v1", "desktop");
  prefs_->setString("app_locale", "hu");
  prefs_->setBool("open_last_tab_on_start", true);
  prefs_->setInt("last_home_tab", 2);
  prefs_->setString("last_conversation_id", "c1");
  // The language notifier already exists: it is hydrated.
  EXPECT_EQ(container_.read(appLocaleProvider), resolveAppLocale(AppLanguage::system, deviceLanguageCode()));
  platform::blockOn(bootstrapPrefsAndDesktopWindow(container_));
  // A stored 5 comes out as 1, both in memory and in the store, so the next start reads the
  // corrected number.
  EXPECT_EQ(preloadedAppIdentityIndex(), 1);
  EXPECT_EQ(prefs_->getInt("app_identity_index"), 1);
  EXPECT_EQ(appIdentityOption(preloadedAppIdentityIndex()).displayName, "B&T");
  EXPECT_EQ(preloadedAppLayoutPreference(), AppLayoutPreference::desktop);
  EXPECT_EQ(container_.read(appLocaleProvider), "hu");
  EXPECT_TRUE(preloadedOpenLastTabOnStart());
  EXPECT_EQ(platform::blockOn(loadSavedSessionPosition()), (SessionPosition{2, std::string("c1")}));
}

TEST(BootstrapClamps, ChatBubbleText) {
  // 440 drops to 400, while 900 and 100 are held at the ends of the range, 700 and 300.
  EXPECT_EQ(clampChatBubbleFontWeight(440), 400);
  EXPECT_EQ(clampChatBubbleFontWeight(900), 700);
  EXPECT_EQ(clampChatBubbleFontWeight(100), 300);
  EXPECT_EQ(clampChatBubbleFontSize(30), 22);
  EXPECT_EQ(clampChatBubbleFontSize(5), 12);
}

TEST_F(BootstrapTest, SessionPositionSaveRules) {
  // An id of spaces counts as no conversation, and an empty route list leaves no key behind, yet
  // home tab 1 is still saved.
  platform::blockOn(saveSessionPosition(std::string("   "), 1, {}));
  EXPECT_FALSE(prefs_->getString("last_conversation_id"));
  EXPECT_FALSE(prefs_->getStringList("last_route_stack"));
  auto pos = platform::blockOn(loadSavedSessionPosition());
  EXPECT_FALSE(pos.hasConversation());
  EXPECT_EQ(pos.homeTab, 1);
  platform::blockOn(saveSessionPosition(std::string(" c9 "), 0, {"settings", "settings/privacy"}));
  prefs_->setInt("last_home_tab", 7);  // later reads come from memory
  // The id comes back without its outer spaces, and tab 0 from the save wins over the 7 written
  // straight to the store.
  EXPECT_EQ(platform::blockOn(loadSavedSessionPosition()), (SessionPosition{0, std::string("c9")}));
  EXPECT_EQ(platform::blockOn(loadSavedRouteStack()), (std::vector<std::string>{"settings", "settings/privacy"}));
}

// The page-animations choice: default on; a stored value of another type reads as the default;
// a notifier the root view already watches is corrected by the bootstrap.
TEST_F(BootstrapTest, PageAnimationsPreferenceIsPreloadedAndHydrated) {
  struct Case {
    const char* stored;  // nullptr: absent; "bad": a text
    bool expected;
  } cases[] = {{nullptr, true}, {"false", false}, {"true", true}, {"bad", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "absent");
    prefs_->remove("page_animations_enabled");
    if (c.stored && std::string(c.stored) == "bad") prefs_->setString("page_animations_enabled", "off");
    else if (c.stored) prefs_->setBool("page_animations_enabled", std::string(c.stored) == "true");
    platform::state::ProviderContainer container;
    // Preloading the opposite of the expected value means neither the preload nor the provider can
    // pass by having been right already.
    preloadPageAnimations(!c.expected);
    EXPECT_EQ(container.read(pageAnimationsEnabledProvider), !c.expected);  // built before its step
    platform::blockOn(bootstrapPrefsAndDesktopWindow(container));
    EXPECT_EQ(preloadedPageAnimations(), c.expected);
    EXPECT_EQ(container.read(pageAnimationsEnabledProvider), c.expected);
  }
}
