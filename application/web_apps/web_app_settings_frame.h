#pragma once
// The frame the web-app settings pages share: the settings kit's scaffold over a scrolling column
// (16 px at the sides, 12 above, 32 below, 16 between blocks) of titled cards.
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include "application/screens/settings/kit/settings_page_scaffold.h"

namespace vantrel {

class SettingsCard;

class WebAppSettingsFrame : public SettingsPageScaffold {
 public:
  WebAppSettingsFrame(const std::string& pageType, const std::string& title);
  // A section: an optional title over one card holding `rows` (managed), divided by hairlines.
  SettingsCard& addSection(const std::string& title, const std::vector<Gtk::Widget*>& rows);
  void addBlock(Gtk::Widget& block);
  std::string pageTitle() const { return titleLabel().get_text(); }

 private:
  WebAppSettingsFrame(const std::string& pageType, const std::string& title, Gtk::ScrolledWindow* scroller);
  Gtk::Box* column_ = nullptr;
};

}  // namespace vantrel
