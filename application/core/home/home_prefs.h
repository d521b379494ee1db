#pragma once
// The home's own preferences as notifiers: every view that watches one changes as soon as a
// setter runs (the settings pages, the settings sync). Each starts from the value loaded at
// start-up or set since, so a notifier made later agrees with the home that is already shown.
#include <string>

#include "application/core/home/home_feature.h"
#include "platform/state/providers.h"

namespace vantrel {

// The stored word of a mode: "default", "small", "compact", "hidden".
std::string homeGreetingModeWord(HomeGreetingMode mode);

class HomeGreetingModeNotifier : public platform::state::Notifier<HomeGreetingMode> {
 public:
  HomeGreetingMode build() override;
  void hydrate(HomeGreetingMode mode);
  void setMode(HomeGreetingMode mode);
};

// One boolean of `HomeStartupPrefs`, its key and its setter.
class HomeFlagNotifier : public platform::state::Notifier<bool> {
 public:
  using Field = bool HomeStartupPrefs::*;
  HomeFlagNotifier(Field field, const char* key) : field_(field), key_(key) {}
  bool build() override;
  void hydrate(bool value);

 protected:
  void store(bool value);

 private:
  Field field_;
  const char* key_;
};

class HomeAmbientDecorNotifier : public HomeFlagNotifier {
 public:
  HomeAmbientDecorNotifier() : HomeFlagNotifier(&HomeStartupPrefs::homeAmbientDecorEnabled, "home_ambient_decor_v1") {}
  void setEnabled(bool on) { store(on); }
};
class ShowWebAppsOnHomeNotifier : public HomeFlagNotifier {
 public:
  ShowWebAppsOnHomeNotifier() : HomeFlagNotifier(&HomeStartupPrefs::showWebAppsOnHome, "show_web_apps_on_home_v1") {}
  void setEnabled(bool on) { store(on); }
};
class CompactIssuesOnHomeNotifier : public HomeFlagNotifier {
 public:
  CompactIssuesOnHomeNotifier() : HomeFlagNotifier(&HomeStartupPrefs::compactIssuesOnHome, "compact_issues_on_home") {}
  void setEnabled(bool on) { store(on); }
};
class HidePeoplePanelNotifier : public HomeFlagNotifier {
 public:
  HidePeoplePanelNotifier()
      : HomeFlagNotifier(&HomeStartupPrefs::hidePeoplePanelOnHome, "hide_people_panel_on_home") {}
  void setHidden(bool hidden) { store(hidden); }
};
class HideGroupChatCardNotifier : public HomeFlagNotifier {
 public:
  HideGroupChatCardNotifier()
      : HomeFlagNotifier(&HomeStartupPrefs::hideGroupChatCardOnHome, "hide_group_chat_card_on_home") {}
  void setHidden(bool hidden) { store(hidden); }
};

extern const platform::state::NotifierProvider<HomeGreetingModeNotifier> homeGreetingModeProvider;
extern const platform::state::NotifierProvider<HomeAmbientDecorNotifier> homeAmbientDecorEnabledProvider;
extern const platform::state::NotifierProvider<ShowWebAppsOnHomeNotifier> showWebAppsOnHomeProvider;
extern const platform::state::NotifierProvider<CompactIssuesOnHomeNotifier> compactIssuesOnHomeProvider;
extern const platform::state::NotifierProvider<HidePeoplePanelNotifier> hidePeoplePanelOnHomeProvider;
extern const platform::state::NotifierProvider<HideGroupChatCardNotifier> hideGroupChatCardOnHomeProvider;

// Pushes the preloaded values into the notifiers of `container` that already exist, in the order
// group card, people, compact issues, web apps, ambient decoration, greeting.
void hydrateHomePrefs(platform::state::ProviderContainer& container);

}  // namespace vantrel
