#pragma once
// A titled page for screens that are not built yet: an app bar with the back control and a
// friendly empty state. Until the settings home exists, its stand-in carries the rows of the
// settings pages built so far ("Look & behaviour", "Privacy & account"), for an admin
// "Administrator" (the admin menu) and, on Ubuntu Touch, "Keyboard".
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
  // The "Keyboard" row of an Ubuntu Touch session, with the keyboard's summary.
  Gtk::Button* keyboardRow() { return keyboardRow_.get_visible() ? &keyboardRow_ : nullptr; }
  std::string keyboardSummary() const { return keyboardSummary_.get_text(); }

 private:
  void syncAdminRow();
  void addKeyboardRow(bool hungarian);
  std::string title_;
  Gtk::Label titleLabel_;
  Gtk::Button adminRow_;
  std::vector<std::pair<std::string, Gtk::Button*>> settingsRows_;
  Gtk::Button keyboardRow_;
  Gtk::Label keyboardSummary_;
  std::optional<platform::state::WatchScope> session_;
};

}  // namespace vantrel
