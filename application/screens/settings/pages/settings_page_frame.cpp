/*
 * Lays out a settings page as a fixed title bar over a vertically scrolling column, and builds the
 * parts that pages put into it. The constructor sets up the bar and the empty column; pages then
 * append sections and bar actions, which appear in the order of the calls or, for actions, from
 * the right edge inwards. Navigation rows are built apart from any page and must be handed to a
 * section to be seen.
 */
#include "application/screens/settings/pages/settings_page_frame.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_bar_back.h"

namespace vantrel {

namespace {

void ensureStyles() {
  // Called for every page built; the sheet itself is meant to be installed a single time, as its
  // classes are shared by all settings pages.
  installStyleSheetOnce(R"css(
    .settings-page { background-image: radial-gradient(circle farthest-side at 9% 3%, alpha(#EDE9FF, 0.92), alpha(#E8F2FE, 0.38) 48%, alpha(#F7F5FC, 0) 100%);
                     background-color: #F7F5FC; }
    .settings-page-bar { background-color: #F7F5FC; }
    .settings-section-title { color: #5C5478; font-weight: 700; font-size: 13px; margin: 0 6px; }
    .settings-card { border-radius: 24px; border: 1px solid #E9E4F5;
                     background-image: linear-gradient(135deg, alpha(white, 0.98), alpha(#EDE9FF, 0.56), alpha(#E8F2FE, 0.40));
                     box-shadow: 0 2px 4px alpha(#7C6FF0, 0.18); }
    .settings-nav-row { padding: 14px 16px; border-radius: 24px; }
    .settings-nav-icon { background-color: #EDE9FF; color: #7C6FF0; border-radius: 12px; padding: 8px; }
    .settings-nav-title { font-weight: 600; }
    .settings-nav-subtitle { color: alpha(#6B6390, 0.92); font-size: 12px; }
    .settings-card separator { background-color: alpha(#7C6FF0, 0.10); min-height: 1px; }
  )css");
}

}  // namespace

SettingsPageFrame::SettingsPageFrame(const std::string& pageType, const std::string& title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  ensureStyles();
  set_name(pageType);
  get_style_context()->add_class("app-page");
  get_style_context()->add_class("settings-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->get_style_context()->add_class("settings-page-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  title_.set_text(title);
  title_.get_style_context()->add_class("app-bar-title");
  bar->pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  // Kept so that addBarAction can reach the bar later. The page's own box owns the managed bar, so
  // the pointer is not to be deleted.
  bar_ = bar;
  column_.set_margin_start(16);
  column_.set_margin_end(16);
  column_.set_margin_top(12);
  column_.set_margin_bottom(32);
  // With no horizontal scrolling, the column's minimum width becomes a minimum for the whole page,
  // so long texts in rows have to wrap.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
}

Gtk::Button* SettingsPageFrame::navRow(const char* icon, const std::string& title, const std::string& subtitle,
                                      const std::string& pageType) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("settings-nav-row");
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  image->get_style_context()->add_class("settings-nav-icon");
  image->set_valign(Gtk::ALIGN_CENTER);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* t = Gtk::make_managed<Gtk::Label>(title);
  t->set_xalign(0);
  t->get_style_context()->add_class("settings-nav-title");
  auto* s = Gtk::make_managed<Gtk::Label>(subtitle);
  s->set_xalign(0);
  // Without wrapping, a long subtitle would force the page wider, since the column cannot scroll
  // sideways.
  s->set_line_wrap(true);
  s->get_style_context()->add_class("settings-nav-subtitle");
  texts->pack_start(*t, Gtk::PACK_SHRINK);
  texts->pack_start(*s, Gtk::PACK_SHRINK);
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
  line->pack_start(*image, Gtk::PACK_SHRINK);
  line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  line->pack_end(*chevron, Gtk::PACK_SHRINK);
  button->add(*line);
  // Copies pageType into the handler, because the caller's string may be gone by the time of a
  // click. The push is detached, so the click does not wait for the navigation to finish.
  button->signal_clicked().connect([pageType] { pushAppPage(appNavigator(), AppPage{pageType, {}}).detach(); });
  return button;
}

// Packing from the end puts the first action at the far right and each later one to its left.
void SettingsPageFrame::addBarAction(Gtk::Widget& action) { bar_->pack_end(action, Gtk::PACK_SHRINK); }

void SettingsPageFrame::addSection(const std::string& title, const std::vector<Gtk::Widget*>& rows) {
  auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  // An empty title adds no label, so the card stands alone without a blank line above it.
  if (!title.empty()) {
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_xalign(0);
    t->get_style_context()->add_class("settings-section-title");
    section->pack_start(*t, Gtk::PACK_SHRINK);
  }
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  card->get_style_context()->add_class("settings-card");
  // Dividers go before every row but the first: three rows get two, a single row gets none. Rows
  // must not be null, as each is dereferenced.
  bool first = true;
  for (auto* row : rows) {
    if (!first) card->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    first = false;
    card->pack_start(*row, Gtk::PACK_SHRINK);
  }
  section->pack_start(*card, Gtk::PACK_SHRINK);
  column_.pack_start(*section, Gtk::PACK_SHRINK);
  // Shows the new section with everything in it, including rows hidden beforehand. A row that
  // should start hidden has to be hidden after this call or be set to ignore show_all. The bar is
  // not covered, so the page still needs its own show_all.
  section->show_all();
}

}  // namespace vantrel
