#pragma once
// The cat features' settings (page type "SettingsKittenScreen", route "settings/kitten", from
// Settings): the health entry and home options, the tracker switches the server keeps per user
// (each change one one-key PATCH, shown once the server took it), the indoor pin snap, the alert
// snooze, the zone editors, a forced zone refresh, and for founders the assistant's model grade
// for the weekly health summaries.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "application/core/pets/kitten_tracking.h"
#include "application/screens/settings/kit/settings_page_frame.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace Gtk {
class Button;
class ComboBoxText;
class Spinner;
}  // namespace Gtk

namespace vantrel {

class SettingsListTile;
class SettingsSwitchTile;

class SettingsKittenScreen : public SettingsPageFrame {
 public:
  static constexpr std::string_view kPageType = "SettingsKittenScreen";
  SettingsKittenScreen();

  // What tests read and press (by the server's key or the row's name).
  SettingsSwitchTile* switchFor(const std::string& key);
  SettingsListTile* rowNamed(const std::string& name);
  Gtk::ComboBoxText* snapModeChoice() { return snap_; }
  Gtk::Button* snoozeButton() { return snooze_; }
  // The snooze menu's items, built when it opens.
  Gtk::Button* snoozeItem(const std::string& label);
  std::string snoozeSubtitle() const;
  bool onlyDash() const { return onlyDash_; }

 private:
  struct Key {
    bool available, trackingEnabled, homeCard, alerts, liveOnly, rawGps, founder, health, classic, danger, weeklyPro;
    int snapMode;
    std::optional<Timestamp> snoozed;
    bool operator==(const Key&) const = default;
  };
  Key currentKey();
  void rebuild();
  void openSnoozeMenu();
  platform::Task<void> updateZones();
  platform::Task<void> patchOne(std::string key, nlohmann::json value);
  KittenTrackingNotifier& tracker();

  platform::state::WatchScope scope_;
  std::optional<Key> built_;
  bool updating_ = false, onlyDash_ = false;
  std::map<std::string, SettingsSwitchTile*> switches_;
  std::map<std::string, SettingsListTile*> rows_;
  Gtk::ComboBoxText* snap_ = nullptr;
  Gtk::Button* snooze_ = nullptr;
  Gtk::Spinner* spinner_ = nullptr;
  std::map<std::string, Gtk::Button*> snoozeItems_;
  std::set<std::string> patching_;
  platform::TaskScope tasks_;
  platform::Lifetime lifetime_;
};

// "YYYY-MM-DD HH:MM:SS.mmm" in local time, three more digits when the instant has microseconds.
std::string formatKittenSnoozeInstant(Timestamp at);

}  // namespace vantrel
