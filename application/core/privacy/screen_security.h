#pragma once
// The screen-capture protection switch ("screen_security_enabled", on by default) and whether
// protection is in force now. Nothing on this platform can block a capture, so the switch only
// tells the user what they chose; the home shows a badge while it is not in force.
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr const char* kScreenSecurityPrefKey = "screen_security_enabled";

class ScreenSecurityNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override;
  void hydrate(bool value) { setState(value); }
  // Sets the switch and stores it; done once the store has it on disk.
  platform::Task<void> setEnabled(bool on);
};

// Switched on by the user.
extern const platform::state::NotifierProvider<ScreenSecurityNotifier> screenSecurityProvider;
// In force: switched on (there is no one-shot screenshot allowance that could suspend it).
extern const platform::state::Provider<bool> screenSecurityEffectiveProvider;

}  // namespace vantrel
