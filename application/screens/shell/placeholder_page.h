#pragma once
// A titled page for screens that are not built yet: an app bar with the back control and a
// friendly empty state. Until the settings home exists, its stand-in carries the rows of the
// settings pages built so far ("Look & behaviour", "Privacy & account") and, for an admin,
// "Administrator", which opens the admin menu.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/state/state.h"

namespace vantrel {

class PlaceholderPage : public Gtk::Box {
 public:
  PlaceholderPage(const std::string& title, const std::string& type);
  static Gtk::Widget* create(const std::string& title, const std::string& type);
  const std::string& title() const { return title_; }
  // The settings home's "Administrator" row, shown to a signed-in admin only.
  Gtk::Button* adminRow() { return adminRow_.get_visible() ? &adminRow_ : nullptr; }
  // The settings home's row that opens `pageType`, or null.
  Gtk::Button* settingsRow(const std::string& pageType);

 private:
  void syncAdminRow();
  std::string title_;
  Gtk::Label titleLabel_;
  Gtk::Button adminRow_;
  std::vector<std::pair<std::string, Gtk::Button*>> settingsRows_;
  std::optional<platform::state::WatchScope> session_;
};

}  // namespace vantrel
