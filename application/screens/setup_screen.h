#pragma once
// The signed-out page: the product's icon above the welcome card. The session issue adds the
// sign-in form.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace vantrel {

class SetupScreen : public Gtk::Box {
 public:
  SetupScreen();
  Gtk::Box& form() { return form_; }

 private:
  Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Label title_;
};

}  // namespace vantrel
