#pragma once
// The admin menu: rows that open the administration pages, for a signed-in admin only. The page
// checks the role itself whenever the session changes (the server checks it again on every
// request); anyone else sees the title and a single dash.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/state/state.h"

namespace vantrel {

class SettingsAdminScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SettingsAdminScreen";
  SettingsAdminScreen();
  ~SettingsAdminScreen() override;
  // The rows' titles in order (empty for someone who is not an admin).
  std::vector<std::string> rowTitles() const;
  // The row with this title, or null.
  Gtk::Button* row(const std::string& title) const;
  bool showsDash() const { return dash_.get_visible(); }

 private:
  void rebuild();

  platform::state::WatchScope scope_;
  Gtk::Label title_;
  Gtk::Label dash_;
  Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 0};
  std::unique_ptr<Gtk::Box> list_;  // replaced on each rebuild
  std::vector<std::pair<std::string, Gtk::Button*>> rows_;
};

}  // namespace vantrel
