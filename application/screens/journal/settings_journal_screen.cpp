/*
 * Builds one settings page entirely in its constructor: an explanation with a link row, a
 * ticket-reminder switch, and two quick-reference switches. The language is read once at
 * construction, so the texts stay as they were if the locale changes while the page is open. Each
 * switch is tied to a provider in both directions: it starts from the value read through scope_, a
 * toggle writes to the provider's notifier, and a listener on scope_ sends provider changes back
 * to the row. The header's accessors dereference pointers that this constructor fills, so a row
 * must be created before its accessor is used.
 */
#include "application/screens/journal/settings_journal_screen.h"

#include <gtkmm/label.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/journal/journal_prefs.h"
#include "application/core/shell/app_routes.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_tiles.h"

namespace vantrel {

namespace {

// Returns a std::string, so the chosen literal is copied and can go straight to any tile or label
// that takes one.
std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

}  // namespace

SettingsJournalScreen::SettingsJournalScreen()
    : SettingsPageFrame(std::string(kPageType),
                        AppLocalizations::of().isHungarian() ? "Jegyzetek és több" : "Notes and what not"),
      scope_(appProviderContainer()) {
  const bool hu = AppLocalizations::of().isHungarian();
  // Held by reference because the toggle callbacks below run long after the constructor has
  // returned; a reference to a local copy would dangle by then.
  auto& c = appProviderContainer();
  auto* explain = Gtk::make_managed<Gtk::Label>(tr(
      hu,
      "Notes, checklists, and tickets are encrypted with your Vantrel encryption key and backed up to your account. "
      "Link devices (same key nickname) so every phone and PC can read them. Changes sync automatically when you are "
      "online.",
      "A jegyzetek, listák és jegyek a Vantrel titkosítási kulcsával vannak védve, és a fiókodba mentődnek. Kapcsold "
      "össze az eszközeidet (ugyanaz a kulcsnév), hogy minden telefon és PC olvashassa őket. Online állapotban a "
      "változások automatikusan szinkronizálódnak."));
  explain->set_line_wrap(true);
  explain->set_xalign(0);
  explain->set_margin_start(16);
  explain->set_margin_end(16);
  explain->set_margin_top(12);
  explain->set_margin_bottom(12);
  link_ = navRow("network-workgroup-symbolic", tr(hu, "Link a device", "Eszköz csatolása"),
                 tr(hu, "Share your encryption key — required for notes on a new device",
                    "Titkosítási kulcs megosztása — új eszközön kötelező a jegyzetekhez"),
                 AppRoutes::kLinkDeviceType);
  addSection(tr(hu, "Sync across devices", "Szinkron eszközök között"), {explain, link_});

  // No reminder is scheduled on these platforms: the row says the choice is kept, not that
  // alerts will come.
  auto switchRow = [&](const char* icon, const char* key, std::string title, std::string subtitle,
                       const platform::state::NotifierProvider<JournalSwitchNotifier>& provider) {
    // The callback captures the provider by reference, so whatever is passed to switchRow must
    // outlive the row. A provider built as a temporary in the call would be gone by the first
    // toggle.
    auto* row = Gtk::make_managed<SettingsSwitchTile>(
        *settingsPastelIcon(icon, key), *settingsTileTitle(title), subtitle, scope_.read(provider),
        [&c, &provider](bool v) { platform::state::notifierOf(c, provider).set(v); });
    // Keeps the row in step when the value changes somewhere other than this switch. The row
    // pointer is captured raw, which relies on the row living as long as the subscription held
    // through scope_.
    scope_.listen(provider, [row](const bool*, const bool& v) { row->setValue(v); });
    return row;
  };
  reminders_ = switchRow("preferences-system-notifications-symbolic", "JournalTicketReminders",
                         tr(hu, "Upcoming ticket alerts", "Közelgő jegy értesítések"),
                         tr(hu, "Kept for your account; this device schedules no ticket alerts",
                            "A választás megmarad; ez az eszköz nem ütemez jegy értesítést"),
                         journalTicketRemindersEnabledProvider);
  addSection(tr(hu, "Ticket reminders", "Jegy emlékeztetők"), {reminders_});
  phone_ = switchRow("call-start-symbolic", "JournalPhone", tr(hu, "Show phone number", "Telefonszám megjelenítése"),
                     tr(hu, "Display your saved number at the top of Notes and more",
                        "A mentett szám a Jegyzetek és több tetején"),
                     journalShowPhoneQuickRefProvider);
  address_ = switchRow("mark-location-symbolic", "JournalAddress", tr(hu, "Show address", "Cím megjelenítése"),
                       tr(hu, "Display your saved address at the top of Notes and more",
                          "A mentett cím a Jegyzetek és több tetején"),
                       journalShowAddressQuickRefProvider);
  addSection(tr(hu, "Quick reference", "Gyors hivatkozás"), {phone_, address_});
  show_all();
}

}  // namespace vantrel
