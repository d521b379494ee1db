/*
 * Builds a settings page whose rows either open another page by its page type name or flip a
 * preference held in a provider. All of it happens in the constructor: rows are made, a watch on
 * screenSecurityProvider is registered through scope_, and the rows are added to one section. The
 * capture switch works in a loop: a flip calls the notifier, the provider changes, and the watch
 * writes the new value and subtitle back to the tile. The language is read while the page is
 * built, so its texts keep that language for as long as the page exists.
 */
#include "application/screens/settings/pages/settings_privacy_screen.h"

#include "application/core/common/app_provider_container.h"
#include "application/core/privacy/screen_security.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/assistant/orlaine_location_peek_switch.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// Nothing on this desktop or on Ubuntu Touch can keep the system from capturing the window, so
// the choice says it is kept (it travels with the settings) instead of promising a block.
std::string captureSubtitle(bool hu, bool on) {
  return on ? tr(hu, "Chosen; this device cannot block screen capture, so screenshots still work here",
                 "Bekapcsolva; ez az eszköz nem tudja tiltani a képernyőrögzítést, itt a képernyőkép továbbra is működik")
            : tr(hu, "Off; this device cannot block screen capture either way",
                 "Kikapcsolva; ez az eszköz egyébként sem tudja tiltani a képernyőrögzítést");
}

}  // namespace

SettingsPrivacyScreen::SettingsPrivacyScreen()
    : SettingsPageFrame(std::string(kPageType),
                        AppLocalizations::of().isHungarian() ? "Adatvédelem és fiók" : "Privacy & account"),
      scope_(appProviderContainer()) {
  const bool hu = AppLocalizations::of().isHungarian();
  // The switch callback below captures this reference. It refers to the container itself, not to a
  // local that ends with the constructor, so the callback can run later.
  auto& c = appProviderContainer();
  auto* sessions = navRow("computer-symbolic", tr(hu, "Sessions", "Munkamenetek"),
                          tr(hu, "Manage logged-in devices", "Bejelentkezett eszközök kezelése"), "SessionsScreen");
  auto* mfa = navRow("security-high-symbolic", "Multi-factor authentication", "Authenticator codes and account recovery",
                     "SettingsMfaScreen");
  // One read feeds both the switch and its subtitle, so the two agree when the page opens.
  const bool on = scope_.read(screenSecurityProvider);
  capture_ = Gtk::make_managed<SettingsSwitchTile>(
      *settingsPastelIcon("security-medium-symbolic", "ScreenSecurity"),
      *settingsTileTitle(tr(hu, "Block screen capture & logging", "Képernyőrögzítés és naplózás tiltása")),
      captureSubtitle(hu, on), on,
      [&c](bool v) { platform::state::notifierOf(c, screenSecurityProvider).setEnabled(v).detach(); });
  // Registered after capture_ is set, because the callback uses it without a null check. It also
  // relies on the tile having been built with a subtitle.
  scope_.watch(screenSecurityProvider, [this, hu](bool v) {
    capture_->setValue(v);
    capture_->subtitleLabel()->set_text(captureSubtitle(hu, v));
  });
  auto* key = navRow("dialog-password-symbolic", tr(hu, "Encryption key", "Titkosítási kulcs"),
                     tr(hu, "See this device’s key name and sync if devices don’t match",
                        "Nézd meg az eszköz kulcsnevét, és szinkronizálj, ha az eszközök nem egyeznek"),
                     "SettingsE2eKeyScreen");
  auto* link = navRow("network-workgroup-symbolic", tr(hu, "Link another device", "Másik eszköz csatolása"),
                      tr(hu, "Share your encryption key so another device can read your encrypted chats",
                         "Oszd meg a titkosítási kulcsodat, hogy egy másik eszköz is olvashassa a titkosított csevegéseidet"),
                      "E2eLinkDeviceScreen");
  auto* backup = navRow("weather-overcast-symbolic", tr(hu, "Recovery phrase & backup", "Helyreállító mondat és mentés"),
                        tr(hu, "Save or restore your encryption keys with a 12-word phrase",
                           "Titkosítási kulcsok mentése vagy visszaállítása 12 szóval"),
                        "SettingsE2eBackupScreen");
  peeks_ = Gtk::make_managed<OrlaineLocationPeekSwitch>(c);
  // Kept in a member, unlike the other navigation rows, because peekHistoryRow() hands it out.
  history_ = navRow("document-open-recent-symbolic", tr(hu, "Orlaine's Location Peek History", "Orlaine helyellenőrzés naplója"),
                    tr(hu, "See when Orlaine peeked at your location", "Mikor nézte meg Orlaine a helyedet"),
                    "OrlaineLocationPeeksScreen");
  addSection("", {sessions, mfa, capture_, key, link, backup, peeks_, history_});
  // Comes after addSection(), since show_all() reaches just the widgets already attached.
  show_all();
}

}  // namespace vantrel
