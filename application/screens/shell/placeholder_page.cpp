#include "application/screens/shell/placeholder_page.h"

#include <gtkmm/button.h>

#include "application/core/shell/app_page.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/empty_state.h"

namespace vantrel {

PlaceholderPage::PlaceholderPage(const std::string& title, const std::string& type)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), title_(title) {
  set_name(type);
  get_style_context()->add_class("app-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  titleLabel_.set_text(title);
  titleLabel_.get_style_context()->add_class("app-bar-title");
  bar->pack_start(titleLabel_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  auto* empty = Gtk::make_managed<EmptyState>("applications-system-symbolic", title,
                                              AppLocalizations::of().pageComingSoon());
  pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

Gtk::Widget* PlaceholderPage::create(const std::string& title, const std::string& type) {
  return Gtk::make_managed<PlaceholderPage>(title, type);
}

namespace {
// Every page without a screen of its own shows this one.
const bool kFallbackInstalled = [] {
  setFallbackPageWidgetFactory(&PlaceholderPage::create);
  return true;
}();
}  // namespace

}  // namespace vantrel
