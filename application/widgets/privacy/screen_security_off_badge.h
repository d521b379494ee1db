#pragma once
// A small pill telling that screen-capture protection is not in force. The home places it under
// its greeting while `screenSecurityEffectiveProvider` is false.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace vantrel {

class ScreenSecurityOffBadge : public Gtk::Box {
 public:
  ScreenSecurityOffBadge();
  std::string text() const { return text_.get_text(); }

 private:
  Gtk::Box pill_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label text_;
};

}  // namespace vantrel
