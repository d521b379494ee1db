#pragma once
// The keyboard settings page: which keyboard an Ubuntu Touch session uses and every option of
// the built-in keyboard. It stores nothing: each control shows a keyboard preference and writes
// through its notifier; controls of the built-in keyboard are disabled while the system
// keyboard is chosen, and the system keyboard only while it is not armed.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <string_view>
#include <vector>

#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/widgets/kit/settings_choice_picker.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "platform/state/state.h"

namespace vantrel {

class KeyBorderSwatch;

// The settings home's line about the keyboard: "System keyboard", or "Vantrel Keyboard · QWERTY".
std::string inAppKeyboardSettingsSummary(InAppKeyboardSource source, InAppKeyboardLayout layout, bool hungarian);

class SettingsInAppKeyboardScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SettingsInAppKeyboardScreen";
  SettingsInAppKeyboardScreen();
  ~SettingsInAppKeyboardScreen() override;

  // For tests: the controls by what they set.
  SettingsChoicePicker<InAppKeyboardSource>& sourcePicker() { return *source_; }
  SettingsChoicePicker<InAppKeyboardAppearance>& appearancePicker() { return *appearance_; }
  SettingsChoicePicker<InAppKeyboardSize>& sizePicker() { return *size_; }
  SettingsChoicePicker<InAppKeyboardLayout>& layoutPicker() { return *layout_; }
  SettingsChoicePicker<InAppKeyboardResponseSpeed>& speedPicker() { return *speed_; }
  SettingsChoicePicker<double>& borderWidthPicker() { return *borderWidth_; }
  SettingsSwitchTile& borderSwitch() { return *border_; }
  // Haptics, capitals, return to letters, number hints, xD key.
  const std::vector<SettingsSwitchTile*>& feedbackSwitches() const { return feedback_; }
  const std::vector<KeyBorderSwatch*>& borderSwatches() const { return swatches_; }
  bool showsBorderControls() const;
  bool showsUnarmedNote() const { return unarmedNote_.get_visible(); }
  Gtk::ScrolledWindow& scroller() { return scroller_; }

 private:
  void refresh();
  bool builtInChosen() const;

  platform::state::WatchScope scope_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 22};
  Gtk::Label unarmedNote_;
  Gtk::Box* borderControls_ = nullptr;
  Gtk::Widget* borderDivider_ = nullptr;
  Gtk::Box* swatchRow_ = nullptr;
  SettingsChoicePicker<InAppKeyboardSource>* source_ = nullptr;
  SettingsChoicePicker<InAppKeyboardAppearance>* appearance_ = nullptr;
  SettingsChoicePicker<InAppKeyboardSize>* size_ = nullptr;
  SettingsChoicePicker<InAppKeyboardLayout>* layout_ = nullptr;
  SettingsChoicePicker<InAppKeyboardResponseSpeed>* speed_ = nullptr;
  SettingsChoicePicker<double>* borderWidth_ = nullptr;
  SettingsSwitchTile* border_ = nullptr;
  std::vector<SettingsSwitchTile*> feedback_;
  std::vector<KeyBorderSwatch*> swatches_;
};

}  // namespace vantrel
