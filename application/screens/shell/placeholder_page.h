#pragma once
// A titled page for screens that are not built yet: an app bar with the back control and a
// friendly empty state.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <string>

namespace vantrel {

class PlaceholderPage : public Gtk::Box {
 public:
  PlaceholderPage(const std::string& title, const std::string& type);
  static Gtk::Widget* create(const std::string& title, const std::string& type);
  const std::string& title() const { return title_; }

 private:
  std::string title_;
  Gtk::Label titleLabel_;
};

}  // namespace vantrel
