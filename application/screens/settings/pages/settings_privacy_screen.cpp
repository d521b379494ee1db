#include "application/screens/settings/pages/settings_privacy_screen.h"

#include "application/core/common/app_provider_container.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/assistant/orlaine_location_peek_switch.h"

namespace vantrel {

SettingsPrivacyScreen::SettingsPrivacyScreen()
    : SettingsPageFrame(std::string(kPageType),
                        AppLocalizations::of().isHungarian() ? "Adatvédelem és fiók" : "Privacy & account") {
  peeks_ = Gtk::make_managed<OrlaineLocationPeekSwitch>(appProviderContainer());
  addSection("", {peeks_});
  show_all();
}

}  // namespace vantrel
