#pragma once
// "Notifications": on an Ubuntu Touch session, whether the background notify watcher keeps
// notifications coming while Vantrel is closed, and how much of a message they show. Elsewhere
// the page has its title and nothing else. The page stores nothing: it shows the watcher
// control's status and calls its two setters without waiting.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string_view>

#include "platform/async/subscription.h"
#include "platform/state/state.h"

namespace vantrel {

class SettingsListTile;
class SettingsSwitchTile;

// What the page shows of the watcher control's status.
struct NotificationWatcherView {
  bool enabled = false;
  bool running = false;
  bool includeContent = false;  // else: new message only
  bool operator==(const NotificationWatcherView&) const = default;
};

// The watcher control as the page reaches it; the notify watcher's feature installs it.
struct NotificationWatcherControls {
  // Calls back now and on every change of the status, until the subscription ends.
  std::function<platform::Subscription(std::function<void(const NotificationWatcherView&)>)> watch;
  std::function<void(bool enabled)> setEnabled;
  std::function<void(bool includeContent)> setContentMode;
};
void setNotificationWatcherControls(NotificationWatcherControls controls);

class SettingsNotificationsScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SettingsNotificationsScreen";
  SettingsNotificationsScreen();

  // None outside an Ubuntu Touch session.
  SettingsSwitchTile* watcherSwitch() { return switch_; }
  // None while the watcher is off.
  SettingsListTile* contentRow(bool includeContent) { return includeContent ? withContent_ : newOnly_; }
  bool contentRowMarked(bool includeContent) const;
  bool contentSectionShown() const;

 private:
  void sync(const NotificationWatcherView& v);
  platform::state::WatchScope scope_;
  platform::Subscription watch_;
  bool hu_ = false;
  SettingsSwitchTile* switch_ = nullptr;
  SettingsListTile* newOnly_ = nullptr;
  SettingsListTile* withContent_ = nullptr;
  Gtk::Label* newOnlyMark_ = nullptr;
  Gtk::Label* withContentMark_ = nullptr;
  Gtk::Widget* contentSection_ = nullptr;
};

}  // namespace vantrel
