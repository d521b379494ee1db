#pragma once
// "Look & behaviour": the colour theme, the home screen's decorations, greeting size, weather
// place and group card, the chat bubbles' text size and weight with a live preview, the chats' animations, media and link cards, the layout,
// the last tab on start, muted videos, the seasonal touches (and, while a theme shows, its snooze)
// and the way to the shortcut sheet.
// Every control shows a notifier of the subsystem it changes and calls its setter; the page
// stores nothing itself.
#include <gtkmm/label.h>
#include <gtkmm/scale.h>

#include <map>
#include <string>
#include <string_view>

#include "application/core/home/home_feature.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/core/shell/layout_mode.h"
#include "application/widgets/kit/settings_choice_picker.h"
#include "application/screens/settings/kit/settings_page_frame.h"
#include "platform/state/state.h"

namespace vantrel {

class WeatherLocationCard;
class SettingsSwitchTile;
class SettingsNavTile;
class SettingsListTile;
class BubbleFontPreview;

class SettingsAppStyleScreen : public SettingsPageFrame {
 public:
  static constexpr std::string_view kPageType = "SettingsAppStyleScreen";
  SettingsAppStyleScreen();
  WeatherLocationCard& weatherLocationCard() { return *weather_; }
  SettingsChoicePicker<AppThemeMode>& themePicker() { return *theme_; }
  SettingsChoicePicker<AppLayoutPreference>* layoutPicker() { return layout_; }
  SettingsChoicePicker<HomeGreetingMode>& greetingPicker() { return *greeting_; }
  std::string greetingSubtitle() const;
  // A switch by its pastel key ("BubbleAnim", "Link", "TikTok", "RestoreTab", ...), or null.
  SettingsSwitchTile* switchRow(const std::string& key) const;
  Gtk::Scale& fontSizeScale() { return *fontSize_; }
  Gtk::Scale& fontWeightScale() { return *fontWeight_; }
  std::string fontSizeText() const { return fontSizeValue_->get_text(); }
  std::string fontWeightText() const { return fontWeightValue_->get_text(); }
  BubbleFontPreview& preview() { return *preview_; }
  SettingsNavTile& keyboardShortcutsRow() { return *shortcuts_; }
  // "Turn off app decoration": shown only while a seasonal theme is.
  SettingsListTile& seasonalSnoozeRow() { return *snooze_; }

 private:
  void addThemeSection(bool hu);
  void addHomeSection(bool hu);
  void addBubbleTextSection(bool hu);
  void addChatsSection(bool hu);
  void addBehaviourSection(bool hu);
  void addExtrasAndShortcuts(bool hu);
  void syncFonts();

  platform::state::WatchScope scope_;
  WeatherLocationCard* weather_ = nullptr;
  SettingsChoicePicker<AppThemeMode>* theme_ = nullptr;
  SettingsChoicePicker<AppLayoutPreference>* layout_ = nullptr;
  SettingsChoicePicker<HomeGreetingMode>* greeting_ = nullptr;
  SettingsListTile* greetingTile_ = nullptr;
  std::map<std::string, SettingsSwitchTile*> switches_;
  Gtk::Scale* fontSize_ = nullptr;
  Gtk::Scale* fontWeight_ = nullptr;
  Gtk::Label* fontSizeValue_ = nullptr;
  Gtk::Label* fontWeightValue_ = nullptr;
  BubbleFontPreview* preview_ = nullptr;
  SettingsNavTile* shortcuts_ = nullptr;
  SettingsListTile* snooze_ = nullptr;
  bool syncingFonts_ = false;
};

}  // namespace vantrel
