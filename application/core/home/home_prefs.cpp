/*
 * Keeps each home preference in step in the preloaded struct, the live notifier and the stored
 * preferences. A setter goes through hydrate, which updates the struct and then the notifier's
 * state, and afterwards writes the stored key. hydrateHomePrefs goes the other way and pushes the
 * struct into notifiers that exist; one built later reads the struct in build().
 */
#include "application/core/home/home_prefs.h"

#include "platform/prefs/preferences.h"
#include "platform/state/state.h"

namespace vantrel {

// The normal mode is written as "default", and a value outside the enumerators ends there too.
std::string homeGreetingModeWord(HomeGreetingMode mode) {
  switch (mode) {
    case HomeGreetingMode::small:
      return "small";
    case HomeGreetingMode::compact:
      return "compact";
    case HomeGreetingMode::hidden:
      return "hidden";
    case HomeGreetingMode::normal:
      break;
  }
  return "default";
}

HomeGreetingMode HomeGreetingModeNotifier::build() { return preloadedHomeStartupPrefs().greetingMode; }

// The struct is written before setState, so a watcher that reacts to the change already finds the
// new mode there. Nothing is stored here; that is left to setMode.
void HomeGreetingModeNotifier::hydrate(HomeGreetingMode mode) {
  preloadedHomeStartupPrefsForUpdate().greetingMode = mode;
  setState(mode);
}

void HomeGreetingModeNotifier::setMode(HomeGreetingMode mode) {
  hydrate(mode);
  platform::prefs::Preferences::instance().setString("home_greeting_mode", homeGreetingModeWord(mode));
}

// `field_` is a pointer to member, so this one body serves each flag: in ShowWebAppsOnHomeNotifier
// it reads showWebAppsOnHome.
bool HomeFlagNotifier::build() { return preloadedHomeStartupPrefs().*field_; }

void HomeFlagNotifier::hydrate(bool value) {
  preloadedHomeStartupPrefsForUpdate().*field_ = value;
  setState(value);
}

void HomeFlagNotifier::store(bool value) {
  hydrate(value);
  platform::prefs::Preferences::instance().setBool(key_, value);
}

const platform::state::NotifierProvider<HomeGreetingModeNotifier> homeGreetingModeProvider({.name = "homeGreetingMode"});
const platform::state::NotifierProvider<HomeAmbientDecorNotifier> homeAmbientDecorEnabledProvider(
    {.name = "homeAmbientDecorEnabled"});
const platform::state::NotifierProvider<ShowWebAppsOnHomeNotifier> showWebAppsOnHomeProvider(
    {.name = "showWebAppsOnHome"});
const platform::state::NotifierProvider<CompactIssuesOnHomeNotifier> compactIssuesOnHomeProvider(
    {.name = "compactIssuesOnHome"});
const platform::state::NotifierProvider<HidePeoplePanelNotifier> hidePeoplePanelOnHomeProvider(
    {.name = "hidePeoplePanelOnHome"});
const platform::state::NotifierProvider<HideGroupChatCardNotifier> hideGroupChatCardOnHomeProvider(
    {.name = "hideGroupChatCardOnHome"});

void hydrateHomePrefs(platform::state::ProviderContainer& c) {
  // A copy, because each hydrate call below writes into the preloaded struct.
  const HomeStartupPrefs p = preloadedHomeStartupPrefs();
  auto flag = [&c](const auto& provider, bool value) {
    // Existence is checked first so that hydration does not build a notifier only to set it.
    if (c.exists(provider)) platform::state::notifierOf(c, provider).hydrate(value);
  };
  flag(hideGroupChatCardOnHomeProvider, p.hideGroupChatCardOnHome);
  flag(hidePeoplePanelOnHomeProvider, p.hidePeoplePanelOnHome);
  flag(compactIssuesOnHomeProvider, p.compactIssuesOnHome);
  flag(showWebAppsOnHomeProvider, p.showWebAppsOnHome);
  flag(homeAmbientDecorEnabledProvider, p.homeAmbientDecorEnabled);
  if (c.exists(homeGreetingModeProvider)) platform::state::notifierOf(c, homeGreetingModeProvider).hydrate(p.greetingMode);
}

}  // namespace vantrel
