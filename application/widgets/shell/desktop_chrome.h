#pragma once
// A row over the full height: the optional left rail at its own width, then the page.
#include <gtkmm/box.h>

namespace vantrel {

class DesktopChrome : public Gtk::Box {
 public:
  explicit DesktopChrome(Gtk::Widget& child, Gtk::Widget* leftRail = nullptr);
};

}  // namespace vantrel
