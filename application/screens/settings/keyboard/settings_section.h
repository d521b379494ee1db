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

class SettingsSection : public Gtk::Box {
 public:
  // `child` is managed (as a rule a SettingsCard).
  SettingsSection(const std::string& title, Gtk::Widget& child);
  const Gtk::Label& caption() const { return caption_; }

 private:
  Gtk::Label caption_;
};

}  // namespace vantrel
