#pragma once
// "Notes and what not": how the journal syncs with the entry to link another device, the
// ticket-reminder choice, and the quick reference's two lines.
#include <string_view>

#include "application/screens/settings/kit/settings_page_frame.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class SettingsNavTile;
class SettingsSwitchTile;

class SettingsJournalScreen : public SettingsPageFrame {
 public:
  static constexpr std::string_view kPageType = "SettingsJournalScreen";
  SettingsJournalScreen();
  SettingsSwitchTile& remindersSwitch() { return *reminders_; }
  SettingsSwitchTile& phoneSwitch() { return *phone_; }
  SettingsSwitchTile& addressSwitch() { return *address_; }

 private:
  platform::state::WatchScope scope_;
  SettingsSwitchTile *reminders_ = nullptr, *phone_ = nullptr, *address_ = nullptr;
  SettingsNavTile* link_ = nullptr;
};

}  // namespace vantrel
