#include "application/screens/home/home_screen.h"

#include <gtkmm/button.h>

#include "application/core/shell/app_navigation.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/session/session_state.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/shell/empty_state.h"

namespace vantrel {

HomeScreen::HomeScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  set_name("HomeScreen");
  get_style_context()->add_class("app-page");
  const auto& l10n = AppLocalizations::of();
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  title_.set_text(l10n.homeTitle());
  title_.get_style_context()->add_class("app-bar-title");
  bar->pack_start(title_, Gtk::PACK_SHRINK);
  auto* settings = Gtk::make_managed<Gtk::Button>();
  settings->set_image_from_icon_name("emblem-system-symbolic", Gtk::ICON_SIZE_BUTTON);
  settings->get_style_context()->add_class("app-bar-icon");
  settings->signal_clicked().connect([] {
    if (auto page = pageForRoute("settings")) pushAppPage(appNavigator(), *page).detach();
  });
  bar->pack_end(*settings, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  auto* empty = Gtk::make_managed<EmptyState>("mail-unread-symbolic", l10n.homeTitle(), l10n.pageComingSoon(),
                                              "list-add-symbolic");
  pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
  scope_.watch(appLocaleProvider, [this](const std::string&) { title_.set_text(AppLocalizations::of().homeTitle()); });
  show_all();
}

}  // namespace vantrel
