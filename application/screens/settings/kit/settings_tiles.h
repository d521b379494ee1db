#pragma once
// Settings rows: a plain row and a row with an on/off switch. Each is at least 72 px high
// without a subtitle and 88 px with one; a subtitle always takes two lines of height.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <functional>
#include <optional>
#include <string>

namespace vantrel {

inline constexpr double kSettingsSubtitleSize = 12;
inline constexpr double kSettingsSubtitleLineHeight = 1.35;
double settingsTileMinHeight(bool withSubtitle, double textScale = 1.0);
// Managed; none without text. At most two lines with an ellipsis, always two lines high.
Gtk::Label* settingsTileSubtitle(const std::optional<std::string>& text, double textScale = 1.0);

class SettingsListTile : public Gtk::EventBox {
 public:
  // `leading`, `title` and `trailing` are managed widgets (trailing may be null).
  SettingsListTile(Gtk::Widget& leading, Gtk::Widget& title, const std::optional<std::string>& subtitle,
                   Gtk::Widget* trailing = nullptr, std::function<void()> onTap = {});
  Gtk::Label* subtitleLabel() const { return subtitle_; }
  // Like a tap on the row (tests drive rows through it too).
  void tap() {
    if (onTap_ && is_sensitive()) onTap_();
  }

 protected:
  bool on_button_release_event(GdkEventButton* event) override;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 14};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label* subtitle_ = nullptr;
  std::function<void()> onTap_;
};

// The switch shows `value`; moving it, or tapping elsewhere on the row, calls onChanged with the
// new position. The row never moves its switch by itself: the caller stores the value and
// calls setValue. Without onChanged (or disabled) the row is drawn disabled and ignores input.
class SettingsSwitchTile : public SettingsListTile {
 public:
  SettingsSwitchTile(Gtk::Widget& leading, Gtk::Widget& title, const std::optional<std::string>& subtitle, bool value,
                     std::function<void(bool)> onChanged);
  void setValue(bool value);
  void setEnabled(bool enabled);
  bool value() const { return value_; }
  bool enabled() const { return enabled_ && static_cast<bool>(onChanged_); }
  Gtk::Switch& toggle() { return switch_; }

 private:
  void request(bool value);
  Gtk::Switch switch_;
  bool value_;
  bool enabled_ = true;
  bool applying_ = false;
  bool tapValue_ = false;
  gint64 tapAtUs_ = 0;  // when the row last asked, for the switch's own ask after its slide
  std::function<void(bool)> onChanged_;
};

// A row that opens another screen or runs an action in place: a pastel icon keyed by the title
// (so the other language may take another pair), title, subtitle and, unless turned off, the
// chevron on its white disc.
class SettingsNavTile : public SettingsListTile {
 public:
  SettingsNavTile(const std::string& iconName, const std::string& title, const std::optional<std::string>& subtitle,
                  std::function<void()> onTap = {}, bool showChevron = true);
};

// A ready title label (managed).
Gtk::Label* settingsTileTitle(const std::string& text);

}  // namespace vantrel
