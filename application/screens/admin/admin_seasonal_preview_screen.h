#pragma once
// "Seasonal preview": forces one seasonal theme onto home and the chats for a minute, shows which
// and how long it has left (counting down each second), and ends it early.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/async/timer.h"
#include "platform/state/state.h"

namespace vantrel {

class DesktopBack;
class SettingsListTile;

// The time left as minutes and two-digit seconds, whole seconds clamped to 0..999 ("1:00").
std::string formatSeasonalPreviewRemaining(std::chrono::nanoseconds remaining);

class AdminSeasonalPreviewScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AdminSeasonalPreviewScreen";
  AdminSeasonalPreviewScreen();
  ~AdminSeasonalPreviewScreen() override;

  bool showsDash() const { return dash_; }
  // Tests: the theme rows by label, the active card (visible while a theme is forced).
  SettingsListTile* themeRow(const std::string& label) const;
  Gtk::Widget& activeCard() { return active_; }
  const Gtk::Label& activeTitle() const { return activeTitle_; }
  const Gtk::Label& activeSubtitle() const { return activeSubtitle_; }
  Gtk::Button& turnOffButton() { return turnOff_; }

 private:
  void sync();

  platform::state::WatchScope scope_;
  bool hu_ = false, dash_ = false;
  Gtk::Box active_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label activeTitle_, activeSubtitle_;
  Gtk::Button turnOff_;
  std::map<std::string, SettingsListTile*> rows_;
  platform::Timer tick_;
  std::unique_ptr<DesktopBack> back_;
};

}  // namespace vantrel
