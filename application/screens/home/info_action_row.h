#pragma once
// One tappable row of the contact and group pages: icon, title, optional subtitle and an
// optional trailing control. A trailing switch also flips when the row itself is tapped.
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <string>

namespace vantrel {

Gtk::Button* infoActionRow(const char* icon, const std::string& title, const std::string& subtitle,
                           Gtk::Widget* trailing = nullptr, bool destructive = false);
// The same row whose subtitle changes later: `subtitle` receives its label.
Gtk::Button* infoActionRowWithSubtitle(const char* icon, const std::string& title, const std::string& subtitle,
                                       Gtk::Label*& subtitleLabel, bool destructive = false);

}  // namespace vantrel
