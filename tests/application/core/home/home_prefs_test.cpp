// The home preference notifiers: they start from the start-up values, their setters change the
// state and the stored key at once, and start-up hydration reaches notifiers made before it.
#include <gtest/gtest.h>

#include "application/core/home/home_prefs.h"
#include "application/core/shell/preloaded_value.h"
#include "platform/state/state.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

using namespace vantrel;
using platform::state::notifierOf;

namespace {

// The members depend on their order: the directory is made before the preferences that live in it,
// and the container, declared last, is destroyed first. The start-up values outlive any container,
// so they are reset after each test to keep one test's settings out of the next.
class HomePrefsTest : public ::testing::Test {
 protected:
  void TearDown() override { resetPreloadsForTesting(); }
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  platform::state::ProviderContainer c_;
};

}  // namespace

TEST_F(HomePrefsTest, SettersChangeTheStateTheStartUpValueAndTheStoredKey) {
  EXPECT_TRUE(c_.read(homeAmbientDecorEnabledProvider));
  EXPECT_FALSE(c_.read(hidePeoplePanelOnHomeProvider));
  int changes = 0;
  auto sub = c_.listen(hidePeoplePanelOnHomeProvider, [&](const bool*, const bool&) { ++changes; });
  notifierOf(c_, hidePeoplePanelOnHomeProvider).setHidden(true);
  // Exactly one call shows that listening does not report the current value by itself and that one
  // setter call notifies once.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(c_.read(hidePeoplePanelOnHomeProvider));
  EXPECT_TRUE(preloadedHomeStartupPrefs().hidePeoplePanelOnHome) << "a notifier made later starts from it";
  EXPECT_EQ(prefs_.prefs().getBool("hide_people_panel_on_home"), std::optional<bool>(true));

  struct Case {
    HomeGreetingMode mode;
    const char* word;
  } cases[] = {{HomeGreetingMode::hidden, "hidden"}, {HomeGreetingMode::small, "small"},
               {HomeGreetingMode::compact, "compact"}, {HomeGreetingMode::normal, "default"}};
  // The normal mode is stored under the word default, not under its enum name. Each word is also
  // read back from storage, so writing and parsing have to change together.
  for (const auto& k : cases) {
    notifierOf(c_, homeGreetingModeProvider).setMode(k.mode);
    EXPECT_EQ(c_.read(homeGreetingModeProvider), k.mode);
    EXPECT_EQ(prefs_.prefs().getString("home_greeting_mode"), std::optional<std::string>(k.word));
    EXPECT_EQ(loadSavedHomeStartupPrefs().greetingMode, k.mode) << "the stored word reads back: " << k.word;
  }

  // Another container (the next account's views) starts from what was set.
  platform::state::ProviderContainer later;
  // This container has made no notifier yet, so the true value can only come from the start-up
  // values the setter updated.
  EXPECT_TRUE(later.read(hidePeoplePanelOnHomeProvider));
}

TEST_F(HomePrefsTest, StartUpHydrationReachesNotifiersMadeBeforeIt) {
  // These two reads make the notifiers with the old values, which is what hydration then has to
  // overwrite.
  EXPECT_TRUE(c_.read(showWebAppsOnHomeProvider));
  EXPECT_FALSE(c_.read(hideGroupChatCardOnHomeProvider));
  preloadedHomeStartupPrefsForUpdate().showWebAppsOnHome = false;
  preloadedHomeStartupPrefsForUpdate().hideGroupChatCardOnHome = true;
  preloadedHomeStartupPrefsForUpdate().greetingMode = HomeGreetingMode::compact;
  hydrateHomePrefs(c_);
  EXPECT_FALSE(c_.read(showWebAppsOnHomeProvider));
  EXPECT_TRUE(c_.read(hideGroupChatCardOnHomeProvider));
  // This check must come before the next line, because reading the provider makes its notifier,
  // which then starts from the compact mode set above.
  EXPECT_FALSE(c_.exists(homeGreetingModeProvider)) << "a notifier nobody made is not made by hydration";
  EXPECT_EQ(c_.read(homeGreetingModeProvider), HomeGreetingMode::compact);
  EXPECT_EQ(prefs_.prefs().getBool("show_web_apps_on_home_v1"), std::nullopt) << "hydration writes nothing";
}
