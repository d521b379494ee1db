/*
 * Builds a page with a coloured banner for the current connection state above a timeline of logged
 * entries. The constructor lays out the widgets, then subscribes to two providers through one
 * watch scope: the value returned by each watch call fills the page at once, and later values
 * arrive through the callbacks. Both routes end in showStatus and showEntries, so first fill and
 * update share the same code. Clearing asks for confirmation and then goes to the log's notifier;
 * the handler does not touch the rows itself.
 */
#include "application/screens/diagnostics/offline_debug_screen.h"

#include <glib.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/session/offline_state.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// Row backgrounds and times derive from @theme_fg_color and so follow a light or dark theme; the
// orange and green state colours are fixed.
void installOfflineDebugStyles() {
  installStyleSheetOnce(R"css(
    .offline-debug-banner { border-radius: 18px; padding: 14px 16px; font-weight: 700; }
    .offline-debug-banner-off { background-color: alpha(#FF9500, 0.16); color: #FF9500; }
    .offline-debug-banner-on { background-color: alpha(#34C759, 0.16); color: #34C759; }
    .offline-row { background-color: alpha(@theme_fg_color, 0.045); border-radius: 14px; padding: 10px 14px; }
    .offline-dot { border-radius: 5px; min-width: 10px; min-height: 10px; }
    .offline-dot-loss { background-color: #FF9500; }
    .offline-dot-ok { background-color: #34C759; }
    .offline-row-title { font-weight: 600; }
    .offline-row-time { font-size: 11px; color: alpha(@theme_fg_color, 0.6); }
    .offline-empty { color: alpha(@theme_fg_color, 0.6); }
  )css");
}

}  // namespace

// The date comes from formatDatePattern and the clock from GLib. Integer division drops the
// fraction of a second: 1,999,999 microseconds become second 1, not 2. %H makes it a 24-hour clock
// in both languages.
std::string OfflineDebugScreen::rowTime(Timestamp t, bool hu) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  GDateTime* utc = g_date_time_new_from_unix_utc(micros / 1000000);
  GDateTime* local = g_date_time_to_local(utc);
  gchar* clock = g_date_time_format(local, "%H:%M:%S");
  // GLib returns null when formatting fails, and a std::string must not be built from null. The
  // text is copied here, so the buffer can be freed right after.
  const std::string time = clock ? clock : "";
  g_free(clock);
  g_date_time_unref(local);
  g_date_time_unref(utc);
  const std::string locale = hu ? "hu" : "en";
  return (hu ? formatDatePattern(t, "yMMMd", locale) : formatDatePattern(t, "MMM d, y", locale)) + " " + time;
}

OfflineDebugScreen::OfflineDebugScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installOfflineDebugStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  banner_.get_style_context()->add_class("offline-debug-banner");
  // showStatus selects the icon by these child names; "off" stands for offline.
  bannerIcon_.add(*Gtk::make_managed<Gtk::Image>("network-offline-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR), "off");
  bannerIcon_.add(*Gtk::make_managed<Gtk::Image>("weather-overcast-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR), "on");
  banner_.pack_start(bannerIcon_, Gtk::PACK_SHRINK);
  status_.set_xalign(0);
  banner_.pack_start(status_, Gtk::PACK_EXPAND_WIDGET);
  column->pack_start(banner_, Gtk::PACK_SHRINK);

  auto* empty = Gtk::make_managed<Gtk::Label>(
      tr(hu, "No connection changes logged yet.", "Még nincs rögzített kapcsolatváltozás."));
  empty->get_style_context()->add_class("offline-empty");
  body_.add(*empty, "empty");
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_.set_margin_bottom(24);
  scroller->add(list_);
  body_.add(*scroller, "list");
  column->pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>(tr(hu, "Offline states", "Offline állapotok"), *column);
  clear_.set_relief(Gtk::RELIEF_NONE);
  clear_.set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
  clear_.set_tooltip_text(tr(hu, "Clear log", "Napló törlése"));
  clear_.signal_clicked().connect([this] { confirmClear().detach(); });
  scaffold->addBarAction(clear_);
  pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  // This has to run before the first showStatus and showEntries. GTK switches a stack only to a
  // child that is itself visible, and a later show_all would bring back the clear button that
  // showEntries hides for an empty log.
  show_all();
  showStatus(scope_.watch(isOfflineProvider, [this](const bool& offline) { showStatus(offline); }));
  showEntries(scope_.watch(offlineDebugLogProvider,
                           [this](const std::vector<OfflineDebugLogEntry>& entries) { showEntries(entries); }));
}

OfflineDebugScreen::~OfflineDebugScreen() = default;

std::vector<std::string> OfflineDebugScreen::rowTitles() const {
  std::vector<std::string> out;
  for (const auto* l : titles_) out.push_back(l->get_text());
  return out;
}

// Taking the opposite class off first keeps the two colour classes exclusive, and a repeated call
// with the same state changes nothing.
void OfflineDebugScreen::showStatus(bool offline) {
  auto ctx = banner_.get_style_context();
  ctx->remove_class(offline ? "offline-debug-banner-on" : "offline-debug-banner-off");
  ctx->add_class(offline ? "offline-debug-banner-off" : "offline-debug-banner-on");
  bannerIcon_.set_visible_child(offline ? "off" : "on");
  status_.set_text(offline ? "Offline" : tr(hu_, "Currently online", "Jelenleg online"));
}

void OfflineDebugScreen::showEntries(const std::vector<OfflineDebugLogEntry>& entries) {
  const bool hu = hu_;
  // get_children returns its own vector, so rows can be removed inside the loop. Deleting a row
  // takes its labels with it, which leaves the pointers in titles_ dangling until the clear below;
  // nothing may read them in between.
  for (auto* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  titles_.clear();
  clear_.set_visible(!entries.empty());
  body_.set_visible_child(entries.empty() ? "empty" : "list");
  for (const auto& e : entries) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->get_style_context()->add_class("offline-row");
    auto* dot = Gtk::make_managed<Gtk::Box>();
    dot->get_style_context()->add_class("offline-dot");
    dot->get_style_context()->add_class(e.wentOffline ? "offline-dot-loss" : "offline-dot-ok");
    dot->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*dot, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    // A detail text wins over the generic wording and is shown as stored, whatever the page
    // language. Without one, wentOffline picks the title; the dot's colour follows wentOffline in
    // both cases.
    const std::string title = e.detail ? *e.detail
                              : e.wentOffline ? tr(hu, "Went offline", "Offline lett")
                                              : tr(hu, "Back online", "Visszajött online");
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_xalign(0);
    t->set_line_wrap(true);
    t->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // The tiny preferred width stops a long title from widening the page. The label still gets the
    // free room through the expanding pack below, and WORD_CHAR also breaks a word that is too
    // long for one line.
    t->set_max_width_chars(1);
    t->get_style_context()->add_class("offline-row-title");
    texts->pack_start(*t, Gtk::PACK_SHRINK);
    auto* when = Gtk::make_managed<Gtk::Label>(rowTime(e.at, hu));
    when->set_xalign(0);
    when->get_style_context()->add_class("offline-row-time");
    texts->pack_start(*when, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    titles_.push_back(t);
    list_.pack_start(*row, Gtk::PACK_SHRINK);
  }
  list_.show_all();
}

platform::Task<void> OfflineDebugScreen::confirmClear() {
  const bool hu = hu_;
  const auto ok = co_await platform::guarded(
      lifetime_,
      showAppConfirmDialog(this, tr(hu, "Clear log", "Napló törlése"), tr(hu, "Clear log", "Napló törlése"),
                           tr(hu, "Remove all recorded offline and online transitions from this device.",
                              "Törli az offline és online átmenetek összes bejegyzését ezen az eszközön."),
                           std::nullopt, true, "user-trash-symbolic"));
  // It takes an explicit yes to clear the log: false and an empty result both leave it alone.
  if (ok == std::optional<bool>(true)) platform::state::notifierOf(appProviderContainer(), offlineDebugLogProvider).clear();
}

}  // namespace vantrel
