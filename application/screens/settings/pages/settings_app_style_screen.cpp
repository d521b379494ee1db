#include "application/screens/settings/pages/settings_app_style_screen.h"

#include "application/core/common/app_provider_container.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/weather_location/weather_location_card.h"

namespace vantrel {

namespace {
const char* pick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }
}  // namespace

SettingsAppStyleScreen::SettingsAppStyleScreen()
    : SettingsPageFrame(std::string(kPageType),
                        pick(AppLocalizations::of().isHungarian(), "Look & behaviour", "Megjelenés és viselkedés")) {
  const bool hu = AppLocalizations::of().isHungarian();
  weather_ = Gtk::make_managed<WeatherLocationCard>(appProviderContainer());
  addSection(pick(hu, "Home screen", "Kezdőképernyő"), {weather_});
  show_all();
}

}  // namespace vantrel
