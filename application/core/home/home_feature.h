#pragma once
// The home screen's start-up values. A home preference notifier that exists before step 13 is
// corrected through the hydration set here.
#include <functional>

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

class FeatureRegistry;

enum class HomeGreetingMode { normal, small, compact, hidden };
struct HomeStartupPrefs {
  bool hideGroupChatCardOnHome = false;
  bool hidePeoplePanelOnHome = false;
  bool compactIssuesOnHome = true;
  bool showWebAppsOnHome = true;
  bool homeAmbientDecorEnabled = true;
  HomeGreetingMode greetingMode = HomeGreetingMode::normal;
};
HomeStartupPrefs loadSavedHomeStartupPrefs();
int loadSavedLastVisibleChatCount();  // -1: none stored

const HomeStartupPrefs& preloadedHomeStartupPrefs();
// For the home preference notifiers' setters (home_prefs.h), which keep it current.
HomeStartupPrefs& preloadedHomeStartupPrefsForUpdate();
int preloadedLastVisibleChatCount();
void preloadLastVisibleChatCount(int count);
// Records the number of visible conversations (in memory and in `home_last_visible_chat_count`)
// when it differs from the one held.
void saveLastVisibleChatCount(int count);

// The sizes and layout of the greeting header for a mode, in the compact or expanded layout.
struct HomeGreetingStyle {
  double dateSize = 13, greetingSize = 15, nameSize = 26;
  double dateGap = 2;
  int insetLeft = 20, insetTop = 16, insetRight = 16, insetBottom = 6;
  double blockHeight = 0;  // 0: none
  bool alignEnd = true;    // the row's cross-axis alignment: end, or start
  // The weather chip beside the greeting.
  double weatherIconSize = 28, weatherIconBoxHeight = 23;
  double temperatureSize = 22, feelsLikeSize = 10, citySize = 12, weatherLabelSize = 10;
  double weatherGap = 8, weatherBobAmplitude = 3;
  bool showsFeelsLike = true;
  bool operator==(const HomeGreetingStyle&) const = default;
};
HomeGreetingStyle homeGreetingStyleFor(HomeGreetingMode mode, bool expanded);

void setHomePrefsHydration(std::function<void(platform::state::ProviderContainer&)> hydrate);

void registerHomeFeature(FeatureRegistry& registry);  // steps 13 and 16

}  // namespace vantrel
