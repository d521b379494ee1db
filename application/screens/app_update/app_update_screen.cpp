#include "application/screens/app_update/app_update_screen.h"

#include "application/l10n/app_localizations.h"
#include "application/widgets/shell/empty_state.h"

namespace vantrel {

AppUpdateScreen::AppUpdateScreen(bool forced) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), forced_(forced) {
  set_name("AppUpdateScreen");
  get_style_context()->add_class("app-page");
  const auto& l10n = AppLocalizations::of();
  pack_start(*Gtk::make_managed<EmptyState>("software-update-available-symbolic", l10n.appUpdatesAvailableTitle(),
                                            l10n.appUpdatesRequiredMessage()),
             Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

}  // namespace vantrel
