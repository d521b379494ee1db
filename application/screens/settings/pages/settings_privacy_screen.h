#pragma once
// "Privacy & account": sessions, multi-factor sign-in, the capture-protection choice, the
// device's encryption key, linking another device, the recovery phrase, and the assistant's
// location switch with the history of its looks. Rows open the owners' pages; the two switches
// call their owners' notifiers.
#include <string_view>

#include "application/screens/settings/kit/settings_page_frame.h"
#include "platform/state/state.h"

namespace vantrel {

class OrlaineLocationPeekSwitch;
class SettingsNavTile;
class SettingsSwitchTile;

class SettingsPrivacyScreen : public SettingsPageFrame {
 public:
  static constexpr std::string_view kPageType = "SettingsPrivacyScreen";
  SettingsPrivacyScreen();
  OrlaineLocationPeekSwitch& locationPeekSwitch() { return *peeks_; }
  SettingsNavTile& peekHistoryRow() { return *history_; }
  SettingsSwitchTile& captureProtectionSwitch() { return *capture_; }

 private:
  platform::state::WatchScope scope_;
  OrlaineLocationPeekSwitch* peeks_ = nullptr;
  SettingsNavTile* history_ = nullptr;
  SettingsSwitchTile* capture_ = nullptr;
};

}  // namespace vantrel
