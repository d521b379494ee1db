#pragma once
// "Privacy & account": of its rows only the assistant's location switch and the way to the history
// of its looks are built here.
#include <string_view>

#include "application/screens/settings/pages/settings_page_frame.h"

namespace vantrel {

class OrlaineLocationPeekSwitch;

class SettingsNavTile;

class SettingsPrivacyScreen : public SettingsPageFrame {
 public:
  static constexpr std::string_view kPageType = "SettingsPrivacyScreen";
  SettingsPrivacyScreen();
  OrlaineLocationPeekSwitch& locationPeekSwitch() { return *peeks_; }
  SettingsNavTile& peekHistoryRow() { return *history_; }

 private:
  OrlaineLocationPeekSwitch* peeks_ = nullptr;
  SettingsNavTile* history_ = nullptr;
};

}  // namespace vantrel
