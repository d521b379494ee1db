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
int preloadedLastVisibleChatCount();
void preloadLastVisibleChatCount(int count);

void setHomePrefsHydration(std::function<void(platform::state::ProviderContainer&)> hydrate);

void registerHomeFeature(FeatureRegistry& registry);  // steps 13 and 16

}  // namespace vantrel
