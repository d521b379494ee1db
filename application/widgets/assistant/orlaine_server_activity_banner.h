#pragma once
// The banner over a chat's messages while the assistant works on the server for it: a spinner,
// the title and up to two lines of detail; it fades in while shown and never takes the pointer.
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/spinner.h>

namespace vantrel {

class OrlaineServerActivityBanner : public Gtk::Revealer {
 public:
  OrlaineServerActivityBanner();
  void update(const std::string& title, const std::optional<std::string>& detail, bool shown);
  bool shown() const { return get_reveal_child(); }
  std::string title() const { return title_.get_text(); }
  std::string detail() const { return detail_.get_visible() ? std::string(detail_.get_text()) : std::string(); }

 private:
  Gtk::Box card_{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Spinner spinner_;
  Gtk::Label title_, detail_;
};

// "Working on the server…" / "A szerveren dolgozik…" when the activity has no title.
std::string orlaineActivityTitle(const std::optional<std::string>& title, bool hungarian);

}  // namespace vantrel
