/*
 * Lets an admin turn three app-wide features on or off, with appFeatureFlagsProvider as the single
 * source of what the switches show. A flip calls setFlag(), which sends the change through the
 * provider's notifier; the tile's own position is not kept as state. sync() copies the provider's
 * values to the tiles, and runs both when the provider changes and when a save starts or ends.
 * kFlagRows and switches_ are parallel arrays, tied together by index.
 */
#include "application/screens/admin/admin_feature_flags_screen.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/session/session_state.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/admin/admin_busy_change.h"
#include "application/screens/admin/admin_page_gate.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_snack_bar.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/async/errors.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

std::string flagsTr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// `key` is the name of the flag as sent in the patch, and it also picks the field in flagValue()
// and the tile in switchOf(). The texts come in English and Hungarian pairs.
struct FlagRow {
  const char* key;
  const char* iconKey;
  const char* icon;
  const char* en;
  const char* hu;
  const char* subtitleEn;
  const char* subtitleHu;
};

// The order here is the order on the page. A further row also needs a larger switches_ array in
// the header and its own branch in flagValue().
constexpr std::array<FlagRow, 3> kFlagRows = {{
    {"kittenModuleEnabled", "KittenFlags", "face-smile-symbolic", "Kitten Tracking & Health", "Macskakövetés és egészség",
     "Home cards, settings, chat paw, geofence alerts, and health",
     "Kezdőképernyő-kártyák, beállítások, chat mancs, zónariasztások és egészség"},
    {"issuesUiEnabled", "IssuesFlags", "dialog-warning-symbolic", "Issues", "Hibák",
     "Home issues button/banner and Issue log", "Kezdőképernyő hibagomb/banner és hibanapló"},
    {"diagnosticMenuEnabled", "DiagnosticFlags", "applications-engineering-symbolic", "Diagnostic menu",
     "Diagnosztika menü", "Settings \u2192 Diagnostic", "Beállítások \u2192 Diagnosztika"},
}};

// The last return is the fallback: a key that matches neither comparison reads
// diagnosticMenuEnabled.
bool flagValue(const AppFeatureFlags& f, std::string_view key) {
  if (key == "kittenModuleEnabled") return f.kittenModuleEnabled;
  if (key == "issuesUiEnabled") return f.issuesUiEnabled;
  return f.diagnosticMenuEnabled;
}

}  // namespace

AdminFeatureFlagsScreen::AdminFeatureFlagsScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installStyleSheetOnce(".admin-flags-note { font-size: 12px; color: alpha(@theme_fg_color, 0.6); }");
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  const std::string title = flagsTr(hu, "Feature switches", "Funkciókapcsolók");
  // Nothing is asked of the server for anyone but an admin.
  if ((dash_ = showAdminDashUnlessAdmin(*this, scope_.read(sessionProvider).me, title, back_))) return;
  // Reached only by an admin. On the page others get, switches_ stays all null and the provider is
  // not watched.
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(24);
  auto* note = Gtk::make_managed<Gtk::Label>(
      flagsTr(hu, "These switches apply to every user immediately.", "Ezek a kapcsolók azonnal minden felhasználóra érvényesek."));
  note->get_style_context()->add_class("admin-flags-note");
  note->set_xalign(0);
  note->set_line_wrap(true);
  column->pack_start(*note, Gtk::PACK_SHRINK);
  auto* card = Gtk::make_managed<SettingsCard>();
  const auto& flags = scope_.read(appFeatureFlagsProvider);
  for (std::size_t i = 0; i < kFlagRows.size(); ++i) {
    const auto& r = kFlagRows[i];
    if (i > 0) card->addDivider();
    // The tile starts with the provider's current value. Its handler keeps its own copy of the key
    // and starts setFlag() without waiting for it.
    switches_[i] = Gtk::make_managed<SettingsSwitchTile>(
        *settingsPastelIcon(r.icon, r.iconKey), *settingsTileTitle(hu ? r.hu : r.en), std::string(hu ? r.subtitleHu : r.subtitleEn),
        flagValue(flags, r.key), [this, key = std::string(r.key)](bool on) { setFlag(key, on).detach(); });
    switches_[i]->set_name(std::string("admin-flag-") + r.key);
    card->addRow(*switches_[i]);
  }
  column->pack_start(*card, Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  pack_start(*Gtk::make_managed<SettingsPageScaffold>(title, *scroller), Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  // Redraws the switches when the configuration changes for whatever reason, not just after a
  // change made on this page.
  scope_.watch(appFeatureFlagsProvider, [this](const AppFeatureFlags&) { sync(); });
  show_all();
  sync();
}

AdminFeatureFlagsScreen::~AdminFeatureFlagsScreen() = default;

// Gives null for an unknown key, and for a known one too when the page was built without switches.
SettingsSwitchTile* AdminFeatureFlagsScreen::switchOf(const std::string& key) const {
  for (std::size_t i = 0; i < kFlagRows.size(); ++i)
    if (key == kFlagRows[i].key) return switches_[i];
  return nullptr;
}

// Values are read from the provider, never from the tiles, so calling this at any time brings a
// flipped tile back in line with the configuration.
void AdminFeatureFlagsScreen::sync() {
  const auto& flags = scope_.read(appFeatureFlagsProvider);
  for (std::size_t i = 0; i < kFlagRows.size(); ++i) {
    if (!switches_[i]) continue;
    switches_[i]->setValue(flagValue(flags, kFlagRows[i].key));
    // saving_ covers the whole page, so a change to one flag disables all three tiles until it
    // ends.
    switches_[i]->setEnabled(!saving_);
  }
}

platform::Task<void> AdminFeatureFlagsScreen::setFlag(std::string key, bool value) {
  // A flip that arrives during a save is dropped, not queued.
  if (saving_) co_return;
  // Only the changed flag is sent: switching Issues off gives {"issuesUiEnabled": false}.
  auto patch = platform::state::notifierOf(appProviderContainer(), appFeatureFlagsProvider).patch(nlohmann::json{{key, value}});
  // The switch shows the configuration: a refused change puts it back.
  auto saving = runAdminChange(lifetime_, [this](bool busy) {
    saving_ = busy;
    sync();
  }, std::move(patch));
  // Null means the change went through, and then nothing is left to do here because sync() has
  // updated the tiles.
  const bool ok = (co_await std::move(saving)) == nullptr;
  if (!ok) {
    // get_toplevel() returns the topmost widget, which is not a window while the page is detached
    // from one; the cast then gives null and no message is shown.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()))
      AppSnackBar::show(*window, flagsTr(hu_, "Couldn't update feature switches", "Nem sikerült frissíteni a funkciókapcsolókat"),
                        4000);
  }
}

}  // namespace vantrel
