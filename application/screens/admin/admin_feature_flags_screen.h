#pragma once
// "Feature switches": three modules of the app on or off for every user at once. Each switch
// shows the server's configuration and flips only when the server's answer arrives; one change
// at a time, the others disabled meanwhile. Other devices hear the change as the server's
// configuration event.
#include <gtkmm/box.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class DesktopBack;
class SettingsSwitchTile;

class AdminFeatureFlagsScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AdminFeatureFlagsScreen";
  AdminFeatureFlagsScreen();
  ~AdminFeatureFlagsScreen() override;

  // Tests: the switch of "kittenModuleEnabled", "issuesUiEnabled" or "diagnosticMenuEnabled".
  SettingsSwitchTile* switchOf(const std::string& key) const;
  bool saving() const { return saving_; }
  bool showsDash() const { return dash_; }

  platform::Task<void> setFlag(std::string key, bool value);

 private:
  void sync();

  platform::state::WatchScope scope_;
  bool hu_ = false, dash_ = false, saving_ = false;
  std::array<SettingsSwitchTile*, 3> switches_{};
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
