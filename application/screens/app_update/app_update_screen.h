#pragma once
// The update page. Forced while the client cutoff is active; the update subsystem fills it in.
#include <string_view>
#include <gtkmm/box.h>

namespace vantrel {

class AppUpdateScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AppUpdateScreen";
  explicit AppUpdateScreen(bool forced);
  bool forced() const { return forced_; }

 private:
  bool forced_;
};

}  // namespace vantrel
