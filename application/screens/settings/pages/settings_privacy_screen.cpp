#include "application/screens/settings/pages/settings_privacy_screen.h"

#include "application/core/common/app_provider_container.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/assistant/orlaine_location_peek_switch.h"

namespace vantrel {

SettingsPrivacyScreen::SettingsPrivacyScreen()
    : SettingsPageFrame(std::string(kPageType),
                        AppLocalizations::of().isHungarian() ? "Adatvédelem és fiók" : "Privacy & account") {
  const bool hu = AppLocalizations::of().isHungarian();
  peeks_ = Gtk::make_managed<OrlaineLocationPeekSwitch>(appProviderContainer());
  history_ = navRow("document-open-recent-symbolic",
                    hu ? "Orlaine helyellenőrzés naplója" : "Orlaine's Location Peek History",
                    hu ? "Mikor nézte meg Orlaine a helyedet" : "See when Orlaine peeked at your location",
                    "OrlaineLocationPeeksScreen");
  addSection("", {peeks_, history_});
  show_all();
}

}  // namespace vantrel
