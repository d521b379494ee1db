#pragma once
// The frame of a settings page: a flat title bar in the page colour (the shared back button
// unless a leading button replaces it), and below it the ambient background with the body over it.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <string>

namespace vantrel {

// The page colour with a soft glow from near the top-left corner; it takes no input.
class SettingsAmbientBackground : public Gtk::DrawingArea {
 public:
  SettingsAmbientBackground();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  // A new colour table (the dark theme) paints the page anew.
  void on_style_updated() override;
};

class SettingsPageScaffold : public Gtk::Box {
 public:
  // `body` is managed; `leading` (managed) replaces the back button when given.
  SettingsPageScaffold(const std::string& title, Gtk::Widget& body, Gtk::Widget* leading = nullptr);
  const Gtk::Label& titleLabel() const { return title_; }
  void setTitle(const std::string& title) { title_.set_text(title); }
  // A managed control at the right end of the title bar.
  void addBarAction(Gtk::Widget& action) { bar_.pack_end(action, Gtk::PACK_SHRINK); }
  // A managed control floating over the body (a floating action button), placed by its alignment.
  void addFloating(Gtk::Widget& control) { area_.add_overlay(control); }

 private:
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label title_;
  Gtk::Overlay area_;
  SettingsAmbientBackground background_;
};

}  // namespace vantrel
