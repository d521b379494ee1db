#pragma once
// The update page. Forced while the client cutoff is active: the notice alone, with no way back.
// The ordinary form (from the settings and the home's card) is a settings page with its back
// button and the desktop's back gestures; the update subsystem fills both in.
#include <memory>
#include <string_view>
#include <gtkmm/box.h>

namespace vantrel {

class DesktopBack;

class AppUpdateScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AppUpdateScreen";
  explicit AppUpdateScreen(bool forced);
  ~AppUpdateScreen() override;
  bool forced() const { return forced_; }

 private:
  bool forced_;
  std::unique_ptr<DesktopBack> back_;
};

}  // namespace vantrel
