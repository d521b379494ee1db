#include "application/core/home/home_feature.h"

#include "application/core/common/pref_reads.h"
#include "application/core/home/home_module_sources.h"
#include "application/core/home/home_prefs.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"
#include "platform/prefs/preferences.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

PreloadedValue<HomeStartupPrefs>& home() {
  static PreloadedValue<HomeStartupPrefs> v;
  return v;
}

PreloadedValue<int>& lastVisibleChatCount() {
  static PreloadedValue<int> v(-1);
  return v;
}

std::function<void(platform::state::ProviderContainer&)>& hydration() {
  static std::function<void(platform::state::ProviderContainer&)> f;
  return f;
}

platform::Task<void> homeStep(platform::state::ProviderContainer& c) {
  home().set(loadSavedHomeStartupPrefs());
  hydrateHomePrefs(c);
  if (hydration()) hydration()(c);
  co_return;
}

platform::Task<void> chatCountStep(platform::state::ProviderContainer&) {
  lastVisibleChatCount().set(loadSavedLastVisibleChatCount());
  co_return;
}

}  // namespace

HomeStartupPrefs loadSavedHomeStartupPrefs() {
  HomeStartupPrefs p;
  p.hideGroupChatCardOnHome = storedFlag("hide_group_chat_card_on_home", false);
  p.hidePeoplePanelOnHome = storedFlag("hide_people_panel_on_home", false);
  p.compactIssuesOnHome = storedFlag("compact_issues_on_home", true);
  p.showWebAppsOnHome = storedFlag("show_web_apps_on_home_v1", true);
  p.homeAmbientDecorEnabled = storedFlag("home_ambient_decor_v1", true);
  const auto greeting = storedText("home_greeting_mode");
  p.greetingMode = greeting == "small"     ? HomeGreetingMode::small
                   : greeting == "compact" ? HomeGreetingMode::compact
                   : greeting == "hidden"  ? HomeGreetingMode::hidden
                                           : HomeGreetingMode::normal;
  return p;
}

int loadSavedLastVisibleChatCount() {
  return static_cast<int>(storedNumber("home_last_visible_chat_count").value_or(-1));
}

const HomeStartupPrefs& preloadedHomeStartupPrefs() { return home().get(); }
HomeStartupPrefs& preloadedHomeStartupPrefsForUpdate() { return home().value(); }
int preloadedLastVisibleChatCount() { return lastVisibleChatCount().get(); }
void preloadLastVisibleChatCount(int count) { lastVisibleChatCount().set(count); }

void saveLastVisibleChatCount(int count) {
  if (count == lastVisibleChatCount().get()) return;
  lastVisibleChatCount().set(count);
  platform::prefs::Preferences::instance().setInt("home_last_visible_chat_count", count);
}

HomeGreetingStyle homeGreetingStyleFor(HomeGreetingMode mode, bool expanded) {
  HomeGreetingStyle s;
  const bool tight = mode == HomeGreetingMode::compact;
  if (mode == HomeGreetingMode::small || tight) {
    s.dateSize = 11;
    s.greetingSize = 12;
    s.nameSize = 18;
    s.weatherIconSize = 20;
    s.weatherIconBoxHeight = 16;
    s.temperatureSize = 16;
    s.feelsLikeSize = 9;
    s.citySize = 10;
    s.weatherLabelSize = 9;
    s.weatherGap = 6;
    s.weatherBobAmplitude = 2;
    s.showsFeelsLike = false;
  }
  if (tight) s.dateGap = 1;
  if (mode == HomeGreetingMode::small) {
    s.blockHeight = 68.2;
    s.alignEnd = false;
  }
  if (expanded) {
    s.insetLeft = 28;
    s.insetRight = 28;
    s.insetTop = tight ? 12 : 24;
    s.insetBottom = tight ? 4 : 8;
  } else {
    s.insetTop = tight ? 8 : 16;
    s.insetBottom = tight ? 4 : 6;
  }
  return s;
}

void setHomePrefsHydration(std::function<void(platform::state::ProviderContainer&)> hydrate) {
  hydration() = std::move(hydrate);
}

void registerHomeFeature(FeatureRegistry& r) {
  r.addPreloadStep(13, "home", homeStep);
  r.addPreloadStep(16, "home chat count", chatCountStep);
  r.addResumeWork([](platform::state::ProviderContainer& c, bool) {
    platform::state::notifierOf(c, homeResumeProvider).resumed();
  });
}

}  // namespace vantrel
