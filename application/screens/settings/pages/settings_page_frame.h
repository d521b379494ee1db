#pragma once
// The frame of the settings pages built so far: the title bar with the back button, then a
// scrolling column (16 px at the sides, 12 above, 32 below) of titled sections, each one rounded
// card of rows with hairline dividers.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <vector>

namespace vantrel {

class SettingsPageFrame : public Gtk::Box {
 public:
  SettingsPageFrame(const std::string& pageType, const std::string& title);
  // A section: an optional title over one card holding `rows`, divided by hairlines.
  void addSection(const std::string& title, const std::vector<Gtk::Widget*>& rows);
  std::string pageTitle() const { return title_.get_text(); }
  // A managed control at the right end of the title bar.
  void addBarAction(Gtk::Widget& action);
  // A managed row that opens `pageType`: icon, title, subtitle and the chevron.
  static Gtk::Button* navRow(const char* icon, const std::string& title, const std::string& subtitle,
                             const std::string& pageType);

 private:
  Gtk::Box* bar_ = nullptr;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 16};
};

}  // namespace vantrel
