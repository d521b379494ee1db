#pragma once
// The settings page of the user's web apps: the catalog with a manual sync, this device's switch
// for the home section, the icons per row, and the way into the editor for a new or an existing app.
#include <string_view>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/spinner.h>

#include "application/core/web_apps/web_apps_notifier.h"
#include "application/models/web_apps/web_app_records.h"
#include "application/widgets/kit/settings_choice_picker.h"
#include "application/screens/settings/kit/settings_page_frame.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class SettingsCard;
class SettingsSwitchTile;

class SettingsAppMakerScreen : public SettingsPageFrame {
 public:
  static constexpr std::string_view kPageType = "SettingsAppMakerScreen";
  SettingsAppMakerScreen();

  Gtk::Button& syncButton() { return sync_; }
  Gtk::Button& createButton() { return create_; }
  SettingsChoicePicker<int>& perRow() { return *perRow_; }
  // The rows of the list, in catalog order (none in the empty state).
  const std::vector<Gtk::Widget*>& rows() const { return rows_; }
  Gtk::Button* firstAppButton() { return firstApp_; }

 private:
  void showState(const WebAppsState& state);
  void showCatalog();
  void choosePerRow(int n);
  platform::state::WatchScope scope_;
  Gtk::Button sync_;
  Gtk::Spinner spinner_;
  Gtk::Button create_;
  SettingsSwitchTile* homeSwitch_ = nullptr;
  SettingsChoicePicker<int>* perRow_ = nullptr;
  SettingsCard* list_ = nullptr;
  std::vector<Gtk::Widget*> rows_;
  Gtk::Button* firstApp_ = nullptr;
  std::vector<WebAppEntry> shown_;
  bool shownOnce_ = false;
  platform::TaskScope tasks_;
};

// Opens the editor: for `entry`, or for a new web app.
void openWebAppEditor(const std::optional<WebAppEntry>& entry);

}  // namespace vantrel
