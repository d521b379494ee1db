#include "application/screens/app_update/app_update_screen.h"

#include "application/core/shell/page_titles.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/shell/desktop_back.h"
#include "application/widgets/shell/empty_state.h"

namespace vantrel {

AppUpdateScreen::AppUpdateScreen(bool forced) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), forced_(forced) {
  set_name("AppUpdateScreen");
  get_style_context()->add_class("app-page");
  const auto& l10n = AppLocalizations::of();
  if (forced_) {
    pack_start(*Gtk::make_managed<EmptyState>("software-update-available-symbolic", l10n.appUpdatesAvailableTitle(),
                                              l10n.appUpdatesRequiredMessage()),
               Gtk::PACK_EXPAND_WIDGET);
  } else {
    const std::string title = pageTitle(AppPage{std::string(kPageType), {}});
    auto* body = Gtk::make_managed<EmptyState>("software-update-available-symbolic", title, l10n.pageComingSoon());
    pack_start(*Gtk::make_managed<SettingsPageScaffold>(title, *body), Gtk::PACK_EXPAND_WIDGET);
    back_ = std::make_unique<DesktopBack>(*this);
  }
  show_all();
}

AppUpdateScreen::~AppUpdateScreen() = default;

}  // namespace vantrel
