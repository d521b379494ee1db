/*
 * Builds an admin page that shows the latest published client version next to the minimum version
 * allowed to sign in, and lets an admin set or clear that minimum. The constructor lays out the
 * page once, and sync() then copies the feature flags and the saving_ mark into the widgets
 * whenever either changes. The picker writes the chosen version into draft_. Save and clear each
 * ask for confirmation first and then meet in save(), which patches the flag through its notifier.
 * Waits are tied to lifetime_, so a page closed in the meantime is not touched afterwards.
 */
#include "application/screens/admin/admin_client_cutoff_screen.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/app_version.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/admin/admin_busy_change.h"
#include "application/screens/admin/semver_radial_picker.h"
#include "application/screens/admin/admin_page_gate.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/kit/pastel_icon_button.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_snack_bar.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/async/errors.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

std::string cutoffTr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// get_toplevel() returns the topmost widget, which is not a window while the page is outside one.
// The cast then gives null and the message is dropped.
void cutoffSnack(Gtk::Widget& from, const std::string& text) {
  if (auto* window = dynamic_cast<Gtk::Window*>(from.get_toplevel())) AppSnackBar::show(*window, text, 4000);
}

}  // namespace

// Builds the confirmation text. The second paragraph appears only when the new minimum is above
// the published client: with live 2.3.0, choosing 2.4.0 adds it, while choosing 2.3.0 does not,
// since the comparison is strict.
std::string clientCutoffSaveMessage(const std::string& version, const std::optional<std::string>& live, bool hu) {
  std::string message = hu ? "A v" + version +
                                 " alatti Vantrel nem fog működni. Ezek a build-ek nem tudnak bejelentkezni; a támogatott "
                                 "build-ek csak az App Updates képernyőt kapják."
                           : "Vantrel below v" + version +
                                 " will no longer work. Users on those builds cannot sign in; supported builds open only "
                                 "App Updates.";
  // The order of the tests matters: live must be set before it is dereferenced, and must be plain
  // semver before its build number is compared. An unknown or unusual live version simply gives no
  // extra warning.
  const bool aboveLive = live && isPlainSemver(*live) && appBuildNumberFromSemver(*live) < appBuildNumberFromSemver(version);
  if (aboveLive)
    message += hu ? "\n\nEz újabb, mint a legújabb közzétett kliens (v" + *live + "). A felhasználók letöltés nélkül is kizárhatók."
                  : "\n\nThis is newer than the latest published client (v" + *live +
                        "). Users may be locked out with no download available.";
  return message;
}

// For a non-admin the gate fills the page and the constructor returns early, so the picker and
// buttons are not built and no flag watch is set.
AdminClientCutoffScreen::AdminClientCutoffScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installStyleSheetOnce(R"css(
    .cutoff-note { font-size: 12px; color: alpha(@theme_fg_color, 0.6); }
    .cutoff-value { font-family: monospace; font-weight: 700; }
  )css");
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  // The language is read once and kept, so texts set later by sync() and save() match the ones
  // built here.
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  const std::string title = cutoffTr(hu, "Client cutoff", "Kliens kizárás");
  // Nothing is asked of the server for anyone but an admin.
  if ((dash_ = showAdminDashUnlessAdmin(*this, scope_.read(sessionProvider).me, title, back_))) return;
  const auto& flags = scope_.read(appFeatureFlagsProvider);
  // The picker starts at the current minimum, else at the live version, else at 1.0.0. With
  // minimum 2.1.0 and live 2.4.0 it opens on 2.1.0.
  draft_ = formatSemverParts(parseSemverParts(flags.minClientVersion   ? *flags.minClientVersion
                                              : flags.liveClientVersion ? *flags.liveClientVersion
                                                                        : std::string("1.0.0")));
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(24);
  auto* note = Gtk::make_managed<Gtk::Label>(cutoffTr(
      hu,
      "Clients below the minimum version cannot sign in. Builds that include App Updates are locked to that screen "
      "until they install a newer release.",
      "A minimum alatti kliensek nem tudnak bejelentkezni. Az App Updates-et tartalmazó build-ek csak azon a képernyőn "
      "maradnak, amíg frissítenek."));
  note->get_style_context()->add_class("cutoff-note");
  note->set_xalign(0);
  note->set_line_wrap(true);
  // A tiny maximum keeps the label's natural width small, so it wraps at the width the column
  // gives it instead of widening the page.
  note->set_max_width_chars(1);
  column->pack_start(*note, Gtk::PACK_SHRINK);

  auto* rows = Gtk::make_managed<SettingsCard>();
  live_.get_style_context()->add_class("cutoff-value");
  minimum_.get_style_context()->add_class("cutoff-value");
  for (auto* l : {&live_, &minimum_}) {
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_max_width_chars(1);
  }
  auto* liveTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  liveTexts->pack_start(*settingsTileTitle(cutoffTr(hu, "Latest published client", "Legújabb közzétett kliens")), Gtk::PACK_SHRINK);
  liveTexts->pack_start(live_, Gtk::PACK_SHRINK);
  // The button exists only if a live version is known at this moment. Otherwise useLive_ stays
  // unset, which is why sync() tests it.
  if (flags.liveClientVersion) {
    PastelIconButtonOptions o;
    o.tooltip = "Use live";
    o.iconName = "find-location-symbolic";
    o.colour = Gdk::RGBA("#7C6FF0");
    o.tint = Gdk::RGBA("rgba(124,111,240,0.14)");
    o.size = 36;
    o.iconSize = 18;
    // The flags are read again at the press, because the live version may have changed or gone
    // since the page was built.
    o.onPressed = [this] {
      const auto& live = scope_.read(appFeatureFlagsProvider).liveClientVersion;
      if (!live || !picker_) return;
      draft_ = formatSemverParts(parseSemverParts(*live));
      picker_->jumpToVersion(draft_);
    };
    auto* button = Gtk::make_managed<PastelIconButton>(o);
    button->set_name("cutoff-use-live");
    button->set_valign(Gtk::ALIGN_CENTER);
    useLive_ = button;
  }
  rows->addRow(*Gtk::make_managed<SettingsListTile>(*settingsPastelIcon("emblem-ok-symbolic", "ClientCutoffLive"), *liveTexts,
                                                    std::nullopt, useLive_));
  rows->addDivider();
  auto* minTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  minTexts->pack_start(*settingsTileTitle(cutoffTr(hu, "Minimum client version", "Minimum kliensverzió")), Gtk::PACK_SHRINK);
  minTexts->pack_start(minimum_, Gtk::PACK_SHRINK);
  rows->addRow(*Gtk::make_managed<SettingsListTile>(*settingsPastelIcon("action-unavailable-symbolic", "ClientCutoffActive"),
                                                    *minTexts, std::nullopt));
  column->pack_start(*rows, Gtk::PACK_SHRINK);

  auto* pickCard = Gtk::make_managed<SettingsCard>();
  auto* pickBody = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  pickBody->set_margin_start(14);
  pickBody->set_margin_end(14);
  pickBody->set_margin_top(14);
  pickBody->set_margin_bottom(14);
  // Needs draft_ to be set already, as it is the starting position. From then on the callback
  // keeps draft_ in step with the picker.
  picker_ = Gtk::make_managed<SemverRadialPicker>(draft_, 99, [this](std::string v) { draft_ = std::move(v); });
  pickBody->pack_start(*picker_, Gtk::PACK_SHRINK);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  buttons->set_homogeneous(true);
  save_ = Gtk::make_managed<Gtk::Button>(cutoffTr(hu, "Save cutoff", "Kizárás mentése"));
  save_->get_style_context()->add_class("filled");
  save_->set_size_request(-1, 48);
  save_->set_name("cutoff-save");
  // The click handler cannot wait, so the task is detached and runs on by itself through the
  // dialog and the save.
  save_->signal_clicked().connect([this] { onSavePressed().detach(); });
  clear_ = Gtk::make_managed<Gtk::Button>(cutoffTr(hu, "Clear cutoff", "Kizárás törlése"));
  clear_->set_size_request(-1, 48);
  clear_->set_name("cutoff-clear");
  clear_->signal_clicked().connect([this] { onClearPressed().detach(); });
  buttons->pack_start(*save_, Gtk::PACK_EXPAND_WIDGET);
  buttons->pack_start(*clear_, Gtk::PACK_EXPAND_WIDGET);
  pickBody->pack_start(*buttons, Gtk::PACK_SHRINK);
  pickCard->addRow(*pickBody);
  column->pack_start(*pickCard, Gtk::PACK_SHRINK);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // There is no sideways scrolling, so the content has to fit the width; long texts rely on
  // wrapping.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  pack_start(*Gtk::make_managed<SettingsPageScaffold>(title, *scroller), Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  scope_.watch(appFeatureFlagsProvider, [this](const AppFeatureFlags&) { sync(); });
  show_all();
  // Gives the labels and buttons their first state. It must follow the building of the picker and
  // both buttons, which it dereferences unchecked.
  sync();
}

AdminClientCutoffScreen::~AdminClientCutoffScreen() = default;

// Safe to repeat: it derives everything from the flags and saving_, and leaves draft_ and the
// picker's version alone, so a flag update does not disturb a choice in progress.
void AdminClientCutoffScreen::sync() {
  if (dash_) return;
  const auto& flags = scope_.read(appFeatureFlagsProvider);
  live_.set_text(flags.liveClientVersion ? "v" + *flags.liveClientVersion : "\u2014");
  minimum_.set_text(flags.minClientVersion ? "v" + *flags.minClientVersion
                                           : cutoffTr(hu_, "No cutoff (all versions allowed)",
                                                "Nincs kizárás (minden verzió engedélyezett)"));
  picker_->setEnabled(!saving_);
  save_->set_sensitive(!saving_);
  // Clearing makes sense only while a minimum exists, so the button stays disabled without one
  // even when no save is running.
  clear_->set_sensitive(!saving_ && flags.minClientVersion.has_value());
  if (useLive_) useLive_->set_sensitive(!saving_);
}

platform::Task<void> AdminClientCutoffScreen::onSavePressed() {
  const bool hu = hu_;
  // The version is copied before the dialog opens, so the value confirmed is the value saved even
  // if the picker moves meanwhile.
  const std::string version = picker_ ? picker_->version() : draft_;
  if (!isPlainSemver(version)) {
    cutoffSnack(*this, cutoffTr(hu, "Enter a valid version like 2.3.4", "Érvényes verziót adj meg, pl. 2.3.4"));
    co_return;
  }
  const auto live = scope_.read(appFeatureFlagsProvider).liveClientVersion;
  const auto yes = co_await platform::guarded(
      lifetime_, showAppConfirmDialog(this, cutoffTr(hu, "Block older clients?", "Régi kliensek letiltása?"),
                                      cutoffTr(hu, "Save cutoff", "Kizárás mentése"), clientCutoffSaveMessage(version, live, hu),
                                      std::nullopt, true, "action-unavailable-symbolic", std::string("#F38FB6")));
  // Only an explicit yes goes on; a refusal and an empty answer both stop here.
  if (yes != std::optional<bool>(true)) co_return;
  co_await save(version);
}

platform::Task<void> AdminClientCutoffScreen::onClearPressed() {
  const bool hu = hu_;
  const auto yes = co_await platform::guarded(
      lifetime_, showAppConfirmDialog(this, cutoffTr(hu, "Clear client cutoff?", "Kliens kizárás törlése?"),
                                      cutoffTr(hu, "Clear cutoff", "Kizárás törlése"),
                                      cutoffTr(hu, "All Vantrel versions will be allowed again.",
                                         "Minden Vantrel verzió újra engedélyezett lesz."),
                                      std::nullopt, false, "changes-allow-symbolic", std::string("#7C6FF0")));
  if (yes != std::optional<bool>(true)) co_return;
  co_await save(std::nullopt);
}

// Takes a version to set, or nullopt to remove the minimum. Both confirmed actions end here.
platform::Task<void> AdminClientCutoffScreen::save(std::optional<std::string> version) {
  // Disabled buttons do not cover a dialog that was already open when another save began, so a
  // second change is turned away here too.
  if (saving_) co_return;
  // Clearing sends an explicit null rather than leaving the key out: 2.3.4 gives
  // {"minClientVersion": "2.3.4"}, nullopt gives {"minClientVersion": null}.
  auto patch = platform::state::notifierOf(appProviderContainer(), appFeatureFlagsProvider)
                   .patch(nlohmann::json{{"minClientVersion", version ? nlohmann::json(*version) : nlohmann::json()}});
  // Called with true before the change and false after it, on success or failure alike, so the
  // controls unlock again. If the page has gone, the second call is skipped, since this would no
  // longer be valid.
  auto saving = runAdminChange(lifetime_, [this](bool busy) {
    saving_ = busy;
    sync();
  }, std::move(patch));
  // A null exception pointer means success. When the page is gone the await throws instead, so
  // nothing below runs on a destroyed page.
  const bool ok = (co_await std::move(saving)) == nullptr;
  // After a successful set, the picker returns to the saved version. After a clear or a failure it
  // stays where it was, ready for another try.
  if (ok && version) {
    draft_ = *version;
    picker_->jumpToVersion(*version);
  }
  cutoffSnack(*this, ok ? cutoffTr(hu_, "Client cutoff updated", "Kliens kizárás frissítve")
                  : cutoffTr(hu_, "Couldn't update client cutoff", "Nem sikerült frissíteni a kliens kizárást"));
}

}  // namespace vantrel
