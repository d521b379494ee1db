/*
 * Builds a plain page for a route with no content of its own: a bar with a back button and the
 * title, and below it a message that the page is coming soon.
 */
#include "application/screens/placeholder_page.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>

#include "application/core/app_navigation.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/empty_state.h"

namespace vantrel {

PlaceholderPage::PlaceholderPage(const std::string& title, const std::string& type)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), title_(title) {
  // The widget name carries the page type, so pages that look alike can still be told apart.
  set_name(type);
  get_style_context()->add_class("app-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back->get_style_context()->add_class("app-bar-icon");
  back->signal_clicked().connect([] { popAppRoute(appNavigator()); });
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  titleLabel_.set_text(title);
  titleLabel_.get_style_context()->add_class("app-bar-title");
  bar->pack_start(titleLabel_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  auto* empty = Gtk::make_managed<EmptyState>("applications-system-symbolic", title,
                                              AppLocalizations::of().pageComingSoon());
  pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

// The page is managed: the container it is added to owns it, and the caller must not delete it.
Gtk::Widget* PlaceholderPage::create(const std::string& title, const std::string& type) {
  return Gtk::make_managed<PlaceholderPage>(title, type);
}

}  // namespace vantrel
