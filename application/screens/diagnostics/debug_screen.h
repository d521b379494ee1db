#pragma once
// "Diagnostic": this device's figures and the ways into the issue log and the offline timeline.
// The settings home shows its entry only while the server's configuration allows the menu; the
// page checks the switch again itself and shows only "—" when it is off.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>
#include <string_view>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class DesktopBack;
class SettingsSwitchTile;
class VantrelRefreshIndicator;

class DebugScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "DebugScreen";
  DebugScreen();
  ~DebugScreen() override;

  // Tests: the device card's values.
  const Gtk::Label& memoryValue() const { return memory_; }
  Gtk::Widget* issueLogRow() const { return issueLogRow_; }
  Gtk::Widget* offlineRow() const { return offlineRow_; }
  // Admins only.
  Gtk::Widget* jobsRow() const { return jobsRow_; }
  SettingsSwitchTile* hudSwitch() const { return hudSwitch_; }
  SettingsSwitchTile* telemetrySwitch() const { return telemetrySwitch_; }
  SettingsSwitchTile* linkScanSwitch() const { return linkScanSwitch_; }
  Gtk::Button* refreshButton() const { return refreshButton_; }
  // Pull to refresh (F5, or the bar's button): the device figures anew and both server loads
  // again, the older loads' answers dropped; ends when both loads have.
  platform::Task<void> refresh();
  int loadsStarted() const { return generation_; }
  Gtk::Box& weatherSlot() { return weatherSlot_; }
  Gtk::Box& socketSlot() { return socketSlot_; }
  const Gtk::Label& hudLine() const { return hudLine_; }

 private:
  void syncHudLine();
  void readDeviceFigures();
  platform::Task<void> loadServerCards();

  platform::state::WatchScope scope_;
  Gtk::Label display_, shared_, memory_;
  Gtk::Widget* issueLogRow_ = nullptr;
  Gtk::Widget* offlineRow_ = nullptr;
  Gtk::Widget* jobsRow_ = nullptr;
  SettingsSwitchTile* hudSwitch_ = nullptr;
  SettingsSwitchTile* uploadSwitch_ = nullptr;
  SettingsSwitchTile* telemetrySwitch_ = nullptr;
  SettingsSwitchTile* linkScanSwitch_ = nullptr;
  VantrelRefreshIndicator* refresher_ = nullptr;
  Gtk::Button* refreshButton_ = nullptr;
  Gtk::Label* memoryNote_ = nullptr;
  int generation_ = 0;
  Gtk::Label hudLine_;
  int perfListener_ = 0;
  bool hu_ = false;
  Gtk::Box socketSlot_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box weatherSlot_{Gtk::ORIENTATION_VERTICAL, 0};
  platform::Lifetime lifetime_;
  std::unique_ptr<DesktopBack> back_;
};

}  // namespace vantrel
