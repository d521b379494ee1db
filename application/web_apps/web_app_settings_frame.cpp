/*
 * Builds a settings page as one scrolling column, to which sections and loose blocks are appended
 * from top to bottom.
 */
#include "application/web_apps/web_app_settings_frame.h"

#include "application/screens/settings/kit/settings_section.h"

namespace vantrel {

// The base class needs the scroller before this class's members exist, so it is made here and
// passed through the private constructor.
WebAppSettingsFrame::WebAppSettingsFrame(const std::string& pageType, const std::string& title)
    : WebAppSettingsFrame(pageType, title, Gtk::make_managed<Gtk::ScrolledWindow>()) {}

WebAppSettingsFrame::WebAppSettingsFrame(const std::string& pageType, const std::string& title,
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

SettingsCard& WebAppSettingsFrame::addSection(const std::string& title, const std::vector<Gtk::Widget*>& rows) {
  auto* card = Gtk::make_managed<SettingsCard>();
  bool first = true;
  for (auto* row : rows) {
    // Dividers go between rows, so three rows get two and a single row none.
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

void WebAppSettingsFrame::addBlock(Gtk::Widget& block) {
  column_->pack_start(block, Gtk::PACK_SHRINK);
  // A block added after the page is on screen would otherwise stay hidden.
  block.show_all();
}

}  // namespace vantrel
