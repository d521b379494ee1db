#include "application/screens/settings/kit/settings_page_frame.h"

#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"

namespace vantrel {

SettingsPageFrame::SettingsPageFrame(const std::string& pageType, const std::string& title)
    : SettingsPageFrame(pageType, title, Gtk::make_managed<Gtk::ScrolledWindow>()) {}

SettingsPageFrame::SettingsPageFrame(const std::string& pageType, const std::string& title,
                                     Gtk::ScrolledWindow* scroller)
    : SettingsPageScaffold(title, *scroller) {
  set_name(pageType);
  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  column_->set_margin_start(16);
  column_->set_margin_end(16);
  column_->set_margin_top(12);
  column_->set_margin_bottom(32);
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column_);
}

SettingsNavTile* SettingsPageFrame::navRow(const char* icon, const std::string& title,
                                           const std::optional<std::string>& subtitle, const std::string& pageType) {
  return Gtk::make_managed<SettingsNavTile>(
      icon, title, subtitle, [pageType] { pushAppPage(appNavigator(), AppPage{pageType, {}}).detach(); });
}

SettingsCard& SettingsPageFrame::addSection(const std::string& title, const std::vector<Gtk::Widget*>& rows) {
  auto* card = Gtk::make_managed<SettingsCard>();
  bool first = true;
  for (auto* row : rows) {
    if (!first) card->addDivider();
    first = false;
    card->addRow(*row);
  }
  if (title.empty())
    addBlock(*card);
  else
    addBlock(*Gtk::make_managed<SettingsSection>(title, *card));
  return *card;
}

void SettingsPageFrame::addBlock(Gtk::Widget& block) {
  column_->pack_start(block, Gtk::PACK_SHRINK);
  block.show_all();
}

}  // namespace vantrel
