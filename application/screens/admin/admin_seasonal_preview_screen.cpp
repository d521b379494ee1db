/*
 * Lets an admin force a seasonal decoration for a while and watch it run out. The rows keep no
 * state of their own: activating one calls preview() on the notifier of seasonalPreviewProvider,
 * and the turn-off button calls clear(). What is shown about the running preview is read back in
 * sync(), which runs when the provider changes, once a second from a timer and once at the end of
 * construction. For anyone the gate turns away the constructor stops early, so neither the watch
 * nor the timer is set up.
 */
#include "application/screens/admin/admin_seasonal_preview_screen.h"

#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <array>

#include "application/core/appearance/seasonal_theme.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/session/session_state.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/admin/admin_page_gate.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/async/clock.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// In the themes' declaration order; the same labels in both languages.
constexpr std::array<const char*, 11> kThemeLabels = {
    "New Year's Eve", "New Year's Day", "Memorial Day",     "Independence Day", "Halloween",        "Thanksgiving",
    "Christmas",      "Vantrel born day", "Birthday (human)", "Tessu's birthday", "Borak's birthday"};

}  // namespace

std::string formatSeasonalPreviewRemaining(std::chrono::nanoseconds remaining) {
  // The cast cuts fractions off, so 59.9 seconds count as 59. The clamp turns a time already past
  // into 0, and 999 gives the longest text, "16:39".
  const auto secs = std::clamp<long long>(std::chrono::duration_cast<std::chrono::seconds>(remaining).count(), 0, 999);
  const auto s = secs % 60;
  // The zero is added by hand: 65 seconds give 65 / 60 = 1 and 65 % 60 = 5, so "1:05".
  return std::to_string(secs / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

AdminSeasonalPreviewScreen::AdminSeasonalPreviewScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installStyleSheetOnce(".seasonal-note { font-size: 12px; color: alpha(@theme_fg_color, 0.6); }");
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  const std::string title = tr(hu, "Seasonal preview", "Ünnepi előnézet");
  // Nothing is asked of the server for anyone but an admin.
  if ((dash_ = showAdminDashUnlessAdmin(*this, scope_.read(sessionProvider).me, title, back_))) return;
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(24);
  auto* note = Gtk::make_managed<Gtk::Label>(
      tr(hu, "Force a decoration on Home and chats. It clears after 60 seconds, or turn it off here.",
         "Kényszerített díszítés a Kezdőképernyőn és a csevegésekben. 60 másodperc után kikapcsol, vagy itt kapcsolhatod ki."));
  note->get_style_context()->add_class("seasonal-note");
  note->set_xalign(0);
  note->set_line_wrap(true);
  // A tiny natural width keeps the wrapped text from widening the page; the label then wraps at
  // whatever width it is given.
  note->set_max_width_chars(1);
  column->pack_start(*note, Gtk::PACK_SHRINK);

  auto* activeCard = Gtk::make_managed<SettingsCard>();
  active_.set_margin_start(14);
  active_.set_margin_end(10);
  active_.set_margin_top(10);
  active_.set_margin_bottom(10);
  active_.pack_start(*settingsPastelIcon("starred-symbolic", "SeasonalActive"), Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  activeTitle_.set_xalign(0);
  activeTitle_.get_style_context()->add_class("settings-tile-title");
  activeSubtitle_.set_xalign(0);
  activeSubtitle_.get_style_context()->add_class("seasonal-note");
  texts->pack_start(activeTitle_, Gtk::PACK_SHRINK);
  texts->pack_start(activeSubtitle_, Gtk::PACK_SHRINK);
  texts->set_valign(Gtk::ALIGN_CENTER);
  active_.pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  turnOff_.set_label(tr(hu, "Turn off", "Kikapcsolás"));
  turnOff_.set_relief(Gtk::RELIEF_NONE);
  turnOff_.set_valign(Gtk::ALIGN_CENTER);
  turnOff_.set_name("seasonal-turn-off");
  turnOff_.signal_clicked().connect(
      [] { platform::state::notifierOf(appProviderContainer(), seasonalPreviewProvider).clear(); });
  active_.pack_end(turnOff_, Gtk::PACK_SHRINK);
  activeCard->addRow(active_);
  // Keeps the show_all() at the end from revealing the card while no theme is forced. It also
  // stops show_all() from reaching the card's content, so the row is shown separately on the next
  // line.
  activeCard->set_no_show_all(true);
  active_.show_all();
  column->pack_start(*activeCard, Gtk::PACK_SHRINK);

  auto* list = Gtk::make_managed<SettingsCard>();
  for (std::size_t i = 0; i < kThemeLabels.size(); ++i) {
    if (i > 0) list->addDivider();
    // The index is the enum value, so kThemeLabels must follow the order of SeasonalThemeId. A
    // label out of place would start another theme than the one its row names.
    const auto id = static_cast<SeasonalThemeId>(i);
    auto* row = Gtk::make_managed<SettingsListTile>(
        *settingsPastelIcon("media-playback-start-symbolic", std::string("Seasonal") + kThemeLabels[i]),
        *settingsTileTitle(kThemeLabels[i]), std::nullopt, nullptr,
        [id] { platform::state::notifierOf(appProviderContainer(), seasonalPreviewProvider).preview(id); });
    row->set_name(std::string("seasonal-theme-") + seasonalThemeName(id));
    list->addRow(*row);
    rows_[kThemeLabels[i]] = row;
  }
  column->pack_start(*list, Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  pack_start(*Gtk::make_managed<SettingsPageScaffold>(title, *scroller), Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  scope_.watch(seasonalPreviewProvider, [this](const auto&) { sync(); });
  // The countdown; the card goes once the end has passed, before the notifier's own clear.
  tick_ = platform::Timer::periodic(std::chrono::seconds(1), [this] { sync(); });
  show_all();
  // Runs after show_all() so that the card starts out right when a preview is already active as
  // the page opens.
  sync();
}

// The timer's callback holds `this`, so it is cancelled before the members it reads are destroyed.
AdminSeasonalPreviewScreen::~AdminSeasonalPreviewScreen() { tick_.cancel(); }

// Finds a row by its exact label. The map stays empty on the dash page, so the result there is
// null.
SettingsListTile* AdminSeasonalPreviewScreen::themeRow(const std::string& label) const {
  const auto it = rows_.find(label);
  return it == rows_.end() ? nullptr : it->second;
}

void AdminSeasonalPreviewScreen::sync() {
  const auto& current = scope_.read(seasonalPreviewProvider);
  const auto now = platform::clock().wallNow();
  const bool active = current && current->isActive(now);
  // The parent is hidden rather than active_ itself, so the surrounding card goes along with the
  // row.
  if (auto* card = active_.get_parent()) card->set_visible(active);
  if (!active) return;
  const auto index = static_cast<std::size_t>(current->themeId);
  // The bound check keeps a theme without a label from reading past the array; its title is then
  // empty.
  activeTitle_.set_text(index < kThemeLabels.size() ? kThemeLabels[index] : "");
  const std::string left = formatSeasonalPreviewRemaining(current->until - now);
  activeSubtitle_.set_text(hu_ ? "Kikapcsol " + left + " múlva" : "Clears in " + left);
}

}  // namespace vantrel
