#pragma once
// A titled group of settings (caption above its child) and the rounded card that groups rows.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace vantrel {

class SettingsCard : public Gtk::Box {
 public:
  SettingsCard();
  // Rows stack with no spacing; dividers are the caller's.
  void addRow(Gtk::Widget& row);
  void addDivider();
};

// A frosted panel for free content (forms, headers, status blocks), in the card's look.
struct SettingsInsets {
  int top = 0, end = 0, bottom = 0, start = 0;
  static SettingsInsets all(int v) { return {v, v, v, v}; }
};
class SettingsSurface : public Gtk::Box {
 public:
  // `child` is managed.
  SettingsSurface(Gtk::Widget& child, SettingsInsets padding = {}, SettingsInsets margin = {}, int radius = 24);
};

class SettingsSection : public Gtk::Box {
 public:
  // `child` is managed (as a rule a SettingsCard).
  SettingsSection(const std::string& title, Gtk::Widget& child);
  const Gtk::Label& caption() const { return caption_; }

 private:
  Gtk::Label caption_;
};

}  // namespace vantrel
