#pragma once
// The user's page-animations choice ("page_animations_enabled", default on). The root view hands
// it to the theme; on Linux pages switch instantly either way.
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr const char* kPageAnimationsEnabledKey = "page_animations_enabled";

platform::Task<bool> loadSavedPageAnimations();
bool preloadedPageAnimations();
void preloadPageAnimations(bool enabled);

class PageAnimationsNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return preloadedPageAnimations(); }
  void setEnabled(bool enabled);
  // The bootstrap's correction of a notifier built before its value was loaded.
  void hydrate(bool enabled) { setState(enabled); }
};
extern const platform::state::NotifierProvider<PageAnimationsNotifier> pageAnimationsEnabledProvider;

}  // namespace vantrel
