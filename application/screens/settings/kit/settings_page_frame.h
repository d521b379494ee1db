#pragma once
// The frame of the settings pages: the kit's scaffold (title bar with the back button, ambient
// background) over a scrolling column (16 px at the sides, 12 above, 32 below, 16 between
// blocks) of titled sections, each one rounded card of rows with hairline dividers.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/screens/settings/kit/settings_page_scaffold.h"

namespace vantrel {

class SettingsCard;
class SettingsNavTile;

class SettingsPageFrame : public SettingsPageScaffold {
 public:
  SettingsPageFrame(const std::string& pageType, const std::string& title);
  // A section: an optional title over one card holding `rows` (managed), divided by hairlines.
  SettingsCard& addSection(const std::string& title, const std::vector<Gtk::Widget*>& rows);
  // A block of its own (managed) in the column.
  void addBlock(Gtk::Widget& block);
  std::string pageTitle() const { return titleLabel().get_text(); }
  Gtk::Box& column() { return *column_; }
  // A managed row that opens `pageType` with the chevron.
  static SettingsNavTile* navRow(const char* icon, const std::string& title,
                                 const std::optional<std::string>& subtitle, const std::string& pageType);

 private:
  SettingsPageFrame(const std::string& pageType, const std::string& title, Gtk::ScrolledWindow* scroller);
  Gtk::Box* column_ = nullptr;
};

}  // namespace vantrel
