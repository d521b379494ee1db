/*
 * Shows an admin the crash reports held by the server and lets them search, file, copy and delete
 * them. The constructor builds a stack with loading, failed and list views, then starts refresh(),
 * which loads the reports into reports_ and has rebuild() draw them. Handlers don't edit cards in
 * place: they change shared state (query_, expanded_, filing_, filed_ or reports_) and call
 * rebuild(), which deletes the list's widgets and makes new ones. Filing, deleting and clearing
 * are coroutines that can outlive the page, so they depend on lifetime_ to learn whether it still
 * exists after a wait.
 */
#include "application/screens/admin/admin_crash_reports_screen.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <glib.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/feedback_tickets_notifier.h"
#include "application/core/data/state_io.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/time_format.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/admin/admin_busy_change.h"
#include "application/screens/admin/admin_page_gate.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/async/errors.h"
#include "platform/http/request.h"
#include "platform/prefs/preferences.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

std::string crashTr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// Lower-cases by Unicode rules, so "Á" becomes "á" and accented Hungarian names match whatever
// their case. GLib allocates the result, which has to be released with g_free after it is copied.
std::string crashLower(const std::string& s) {
  gchar* l = g_utf8_strdown(s.c_str(), -1);
  std::string out = l ? l : "";
  g_free(l);
  return out;
}

// A blank string leaves early, which means the second search is sure to find a character. For "
// ab " the first hit is index 2 and the last is 3, so 3 - 2 + 1 = 2 characters are kept.
std::string crashTrimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

Gtk::Label* crashText(const std::string& s, const char* cls, bool wrap = true) {
  auto* l = Gtk::make_managed<Gtk::Label>(s);
  l->set_xalign(0);
  if (wrap) {
    l->set_line_wrap(true);
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // A tiny natural width stops long text from widening the page; the label takes the width its
    // container gives it and wraps there. Breaking inside words as well keeps long paths and
    // identifiers within the card.
    l->set_max_width_chars(1);
  }
  if (cls) l->get_style_context()->add_class(cls);
  return l;
}

Gtk::Label* crashTag(const std::string& s, const char* cls) {
  auto* l = Gtk::make_managed<Gtk::Label>(s);
  l->get_style_context()->add_class("crash-tag");
  l->get_style_context()->add_class(cls);
  return l;
}

Gtk::Button* crashIconButton(const char* icon, const std::string& tooltip) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_relief(Gtk::RELIEF_NONE);
  b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  b->set_tooltip_text(tooltip);
  return b;
}

}  // namespace

namespace crash_reports_screen {

// The new ticket of a crash report, into `out` (a local of the awaiting page's coroutine).
platform::Task<void> createTicketInto(nlohmann::json payload, FeedbackTicket& out) {
  // The ticket travels through `out` because the caller reads the result of runAdminChange only as
  // an error or null. `payload` is taken by value and moved on, so the task doesn't depend on the
  // caller's copy.
  auto creating =
      platform::state::notifierOf(appProviderContainer(), feedbackTicketsProvider).createFromDebug({std::move(payload)});
  out = co_await std::move(creating);
}

}  // namespace crash_reports_screen

// Keeps the order of `all` and returns pointers into it, so the result is valid only until that
// vector is changed or destroyed. rebuild() uses it at once and doesn't store it.
std::vector<const CrashReportEntry*> filterCrashReports(const std::vector<CrashReportEntry>& all, const std::string& query) {
  std::vector<const CrashReportEntry*> out;
  for (const auto& r : all) {
    if (!query.empty()) {
      // The fields are joined with spaces into one text, so a query may run across neighbours:
      // user "Ann" with source "ui" is found by "ann ui". The stack trace is not part of the
      // searched text, and an absent platform or version adds nothing but its space.
      const std::string hay = crashLower(r.userName + " " + r.source + " " + r.message + " " + r.platform.value_or("") + " " +
                                    r.appVersion.value_or(""));
      if (hay.find(query) == std::string::npos) continue;
    }
    out.push_back(&r);
  }
  return out;
}

AdminCrashReportsScreen::AdminCrashReportsScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installStyleSheetOnce(R"css(
    .crash-card { border-radius: 14px; border: 1px solid alpha(@theme_fg_color, 0.12); }
    .crash-banner { border-radius: 14px; border: 1px solid alpha(@theme_fg_color, 0.12); padding: 10px; }
    .crash-tag { font-size: 10px; font-weight: 600; border-radius: 6px; padding: 1px 6px; background-color: alpha(@theme_fg_color, 0.08); }
    .crash-source { font-family: monospace; }
    .crash-filed { color: #2E7D32; background-color: alpha(#66BB6A, 0.18); }
    .crash-muted { font-size: 11px; color: alpha(@theme_fg_color, 0.6); }
    .crash-user { font-size: 12px; font-weight: 600; color: #7C6FF0; }
    .crash-headline { font-size: 13px; font-weight: 600; }
    .crash-stack { font-family: monospace; font-size: 10px; }
    .crash-subtitle { font-size: 12px; color: alpha(@theme_fg_color, 0.6); }
    .crash-count { font-size: 13px; font-weight: 600; }
    .crash-delete image { color: #E57373; }
  )css");
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  const std::string title = crashTr(hu, "Server crash reports", "Szerver összeomlási jelentések");
  // Nothing is asked of the server for anyone but an admin.
  if ((dash_ = showAdminDashUnlessAdmin(*this, scope_.read(sessionProvider).me, title, back_))) return;
  // Which reports were filed is remembered in the local preferences, not taken from the server's
  // reply. It is loaded before the first refresh() so that the first drawn list already carries
  // the tags.
  if (const auto stored = platform::prefs::Preferences::instance().getStringList(kAdminCrashReportFiledKey))
    filed_ = std::set<std::string>(stored->begin(), stored->end());
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  search_.set_placeholder_text(crashTr(hu, "Search user, source, message…", "Keresés: felhasználó, forrás, üzenet…"));
  search_.set_icon_from_icon_name("system-search-symbolic");
  search_.set_name("crash-search");
  search_.set_margin_start(16);
  search_.set_margin_end(16);
  search_.set_margin_top(10);
  // Filtering works on the reports already loaded and sends no request. rebuild() doesn't switch
  // the stack's view, so typing during a load leaves the loader in front.
  search_.signal_changed().connect([this] {
    query_ = crashLower(crashTrimmed(search_.get_text()));
    rebuild();
  });
  column->pack_start(search_, Gtk::PACK_SHRINK);
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  body_.add(*loader, "loading");
  auto* failed = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  failed->set_valign(Gtk::ALIGN_CENTER);
  failed->set_halign(Gtk::ALIGN_CENTER);
  failed->pack_start(*Gtk::make_managed<Gtk::Label>(crashTr(hu, "Could not load crash reports.",
                                                       "Nem sikerült betölteni az összeomlási jelentéseket.")),
                     Gtk::PACK_SHRINK);
  auto* retry = Gtk::make_managed<Gtk::Button>(crashTr(hu, "Retry", "Újra"));
  retry->set_name("crash-retry");
  retry->signal_clicked().connect([this] { refresh().detach(); });
  failed->pack_start(*retry, Gtk::PACK_SHRINK);
  body_.add(*failed, "failed");
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_bottom(24);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(list_);
  // The indicator gets the task of refresh() itself, so pulling to refresh runs the same path as
  // the first load and the Retry button.
  body_.add(*Gtk::make_managed<VantrelRefreshIndicator>([this] { return refresh(); }, *scroller), "list");
  column->pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>(title, *column);
  clearAll_ = crashIconButton("edit-clear-all-symbolic", crashTr(hu, "Clear all", "Összes törlése"));
  clearAll_->set_name("crash-clear-all");
  clearAll_->signal_clicked().connect([this] { clearAll().detach(); });
  // Keeps the show_all() below from revealing the button before there is anything to clear. From
  // then on rebuild() and a failed refresh() decide its visibility.
  clearAll_->set_no_show_all(true);
  scaffold->addBarAction(*clearAll_);
  pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  show_all();
  // This has to follow show_all(), because a Gtk::Stack switches only to a child that is itself
  // visible.
  body_.set_visible_child("loading");
  refresh().detach();
}

AdminCrashReportsScreen::~AdminCrashReportsScreen() = default;

// This lookup and the two after it give null for an id that is not drawn, for example one hidden
// by the search. A returned pointer dies with the next rebuild(), so look it up again instead of
// keeping it.
Gtk::Widget* AdminCrashReportsScreen::cardOf(const std::string& id) const {
  const auto it = cards_.find(id);
  return it == cards_.end() ? nullptr : it->second;
}
Gtk::Button* AdminCrashReportsScreen::fileButtonOf(const std::string& id) const {
  const auto it = fileButtons_.find(id);
  return it == fileButtons_.end() ? nullptr : it->second;
}
Gtk::Button* AdminCrashReportsScreen::deleteButtonOf(const std::string& id) const {
  const auto it = deleteButtons_.find(id);
  return it == deleteButtons_.end() ? nullptr : it->second;
}

// Writes the whole set, not a difference, so call it after filed_ has been changed. The flush is
// detached: callers go on without waiting for it.
void AdminCrashReportsScreen::persistFiled() {
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setStringList(kAdminCrashReportFiledKey, std::vector<std::string>(filed_.begin(), filed_.end()));
  prefs.flush().detach();
}

platform::Task<void> AdminCrashReportsScreen::refresh() {
  // For anyone but an admin the constructor returned before adding the stack's views and creating
  // clearAll_, so the steps below would have a null button to work with.
  if (dash_) co_return;
  body_.set_visible_child("loading");
  // Without an API client no request is made and `ok` stays false, which ends in the failed view
  // just as a network error does.
  auto api = appProviderContainer().read(apiProvider);
  bool ok = false;
  std::vector<CrashReportEntry> loaded;
  try {
    if (api) {
      auto loading = apiGet(*api, "/api/crash-reports", {{"limit", "300"}});
      const auto res = co_await platform::guarded(lifetime_, std::move(loading));
      // An empty (null) body is let through to the parser, while an array, string or number counts
      // as a failed load.
      if (!res.data.is_null() && !res.data.is_object()) throw std::runtime_error("not an object");
      loaded = parseCrashReports(res.data, std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
      ok = true;
    }
  } catch (const platform::OwnerGone&) {
    // Passed on instead of being treated as a failed load: the code after the try block touches
    // widgets, and the page that owned them is gone.
    throw;
  } catch (const std::exception&) {
  }
  if (!ok) {
    clearAll_->hide();
    body_.set_visible_child("failed");
    co_return;
  }
  // The reply was parsed into a local first, so a failed load leaves the previous reports_
  // untouched. Opened cards stay open across a reload because expanded_ holds ids, not positions.
  reports_ = std::move(loaded);
  rebuild();
  body_.set_visible_child("list");
}

void AdminCrashReportsScreen::rebuild() {
  // get_children() returns its own vector, so removing and deleting children doesn't disturb the
  // loop. The three maps are cleared right after, since they still point at the deleted widgets.
  for (auto* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  cards_.clear();
  fileButtons_.clear();
  deleteButtons_.clear();
  const bool hu = hu_;
  // Depends on all loaded reports, not on the filtered ones: a search without hits keeps the
  // button, as it clears the server's whole list whatever the query is.
  clearAll_->set_visible(!reports_.empty());
  const auto shown = filterCrashReports(reports_, query_);
  if (shown.empty()) {
    auto* none = crashText(reports_.empty() ? crashTr(hu, "No crash reports on the server yet.", "Még nincs összeomlási jelentés a szerveren.")
                                       : crashTr(hu, "No reports match your search.", "Nincs találat a keresésre."),
                      "crash-subtitle");
    none->set_xalign(0.5);
    none->set_margin_top(120);
    list_.pack_start(*none, Gtk::PACK_SHRINK);
    list_.show_all();
    return;
  }
  auto* banner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  banner->get_style_context()->add_class("crash-banner");
  banner->pack_start(*Gtk::make_managed<Gtk::Image>("emblem-synchronizing-symbolic", Gtk::ICON_SIZE_DND), Gtk::PACK_SHRINK);
  auto* bannerTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  bannerTexts->pack_start(*crashText(crashTr(hu, "Auto-uploaded from client issue logs after crashes and errors",
                                   "Automatikusan feltöltve az ügyfél hibanaplójából összeomlások és hibák után"),
                                "crash-subtitle"),
                          Gtk::PACK_SHRINK);
  // With 12 reports loaded and no filter the banner says "12 reports"; when a search leaves 3 it
  // says "3 of 12 reports", or "3 / 12 jelentés" in Hungarian.
  const std::string n = std::to_string(reports_.size()), s = std::to_string(shown.size());
  const std::string count = shown.size() == reports_.size() ? n + (hu ? " jelentés" : " reports")
                                                            : (hu ? s + " / " + n + " jelentés" : s + " of " + n + " reports");
  bannerTexts->pack_start(*crashText(count, "crash-count"), Gtk::PACK_SHRINK);
  banner->pack_start(*bannerTexts, Gtk::PACK_EXPAND_WIDGET);
  list_.pack_start(*banner, Gtk::PACK_SHRINK);

  for (const auto* r : shown) {
    // Copied because the click handlers below capture it and run later, when `r` may no longer
    // point at a report: refresh() replaces reports_ and deleteReport() erases from it.
    const std::string id = r->id;
    const bool expanded = expanded_.count(id) > 0;
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    card->get_style_context()->add_class("crash-card");
    card->set_name("crash-card-" + id);
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    inner->set_margin_start(12);
    inner->set_margin_end(12);
    inner->set_margin_top(10);
    inner->set_margin_bottom(6);
    auto* tags = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    tags->pack_start(*crashTag(r->source, "crash-source"), Gtk::PACK_SHRINK);
    // A report counted once gets no tag; a count of 3 shows as "×3".
    if (r->count > 1) tags->pack_start(*crashTag("\u00d7" + std::to_string(r->count), "crash-times"), Gtk::PACK_SHRINK);
    if (filed_.count(id)) tags->pack_start(*crashTag(crashTr(hu, "Filed", "Rögzítve"), "crash-filed"), Gtk::PACK_SHRINK);
    tags->pack_end(*crashText(formatDatePattern(r->lastAt, "MMMd", hu ? "hu" : "en") + " " + formatDatePattern(r->lastAt, "Hm", hu ? "hu" : "en"),
                         "crash-muted", false),
                   Gtk::PACK_SHRINK);
    inner->pack_start(*tags, Gtk::PACK_SHRINK);
    inner->pack_start(*crashText(r->userName, "crash-user"), Gtk::PACK_SHRINK);
    // "Bad state\nat foo" gives "Bad state". Without a line break find() returns npos and substr()
    // takes the whole message.
    const std::string firstLine = r->message.substr(0, r->message.find('\n'));
    auto* headline = Gtk::make_managed<Gtk::EventBox>();
    headline->set_name("crash-headline-" + id);
    auto* headRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* head = crashText(firstLine, "crash-headline");
    // A folded card limits the headline to four lines with an ellipsis; opening the card lifts the
    // limit.
    if (!expanded) {
      head->set_lines(4);
      head->set_ellipsize(Pango::ELLIPSIZE_END);
    }
    headRow->pack_start(*head, Gtk::PACK_EXPAND_WIDGET);
    headRow->pack_end(*Gtk::make_managed<Gtk::Image>(expanded ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_MENU),
                      Gtk::PACK_SHRINK);
    headline->add(*headRow);
    headline->add_events(Gdk::BUTTON_RELEASE_MASK);
    headline->signal_button_release_event().connect([this, id](GdkEventButton* e) {
      if (e->button != 1) return false;
      // Toggles the card: erase() returns 0 when the id was not in the set, and then it is
      // inserted.
      if (!expanded_.erase(id)) expanded_.insert(id);
      // rebuild() deletes the very event box whose signal is being handled, so it waits until the
      // main loop is idle. The page can be destroyed before that, hence the weak token, tested
      // before `this` is used.
      Glib::signal_idle().connect_once([this, alive = std::weak_ptr<void>(lifetime_.token())] {
        if (!alive.expired()) rebuild();
      });
      return true;
    });
    inner->pack_start(*headline, Gtk::PACK_SHRINK);
    if (expanded) {
      if (const auto meta = r->metaLine(); !meta.empty()) inner->pack_start(*crashText(meta, "crash-muted"), Gtk::PACK_SHRINK);
      if (!r->stack.empty()) {
        auto* stack = crashText(r->stack, "crash-stack");
        stack->set_selectable(true);
        inner->pack_start(*stack, Gtk::PACK_SHRINK);
      }
    }
    card->pack_start(*inner, Gtk::PACK_SHRINK);
    card->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    actions->set_margin_start(6);
    actions->set_margin_end(6);
    actions->set_margin_bottom(4);
    auto* file = Gtk::make_managed<Gtk::Button>();
    file->set_relief(Gtk::RELIEF_NONE);
    auto* fileFace = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    // The spinner and the disabled state both come from filing_, so a rebuild caused by something
    // else, such as a search, still shows a filing in progress.
    if (filing_.count(id)) fileFace->pack_start(*Gtk::make_managed<AppLoader>(16), Gtk::PACK_SHRINK);
    else fileFace->pack_start(*Gtk::make_managed<Gtk::Image>("dialog-warning-symbolic", Gtk::ICON_SIZE_BUTTON), Gtk::PACK_SHRINK);
    fileFace->pack_start(*Gtk::make_managed<Gtk::Label>(crashTr(hu, "File bug report", "Hibajegy létrehozása")), Gtk::PACK_SHRINK);
    file->add(*fileFace);
    file->set_sensitive(!filing_.count(id));
    file->signal_clicked().connect([this, id] { fileBugReport(id).detach(); });
    actions->pack_start(*file, Gtk::PACK_SHRINK);
    auto* copy = crashIconButton("edit-copy-symbolic", crashTr(hu, "Copy stack trace", "Stack trace másolása"));
    copy->set_sensitive(!r->stack.empty());
    // The handler owns a copy of the trace, so copying doesn't depend on `r` or on reports_
    // staying as they were when the card was drawn.
    copy->signal_clicked().connect([this, stackText = r->stack] {
      Gtk::Clipboard::get()->set_text(stackText);
      AppToast::success(this, crashTr(hu_, "Stack trace copied", "Stack trace másolva"));
    });
    actions->pack_start(*copy, Gtk::PACK_SHRINK);
    auto* del = crashIconButton("user-trash-symbolic", crashTr(hu, "Delete", "Törlés"));
    del->get_style_context()->add_class("crash-delete");
    del->signal_clicked().connect([this, id] { deleteReport(id).detach(); });
    actions->pack_end(*del, Gtk::PACK_SHRINK);
    card->pack_start(*actions, Gtk::PACK_SHRINK);
    list_.pack_start(*card, Gtk::PACK_SHRINK);
    cards_[id] = card;
    fileButtons_[id] = file;
    deleteButtons_[id] = del;
  }
  list_.show_all();
}

// `id` is taken by value because the rebuilds during filing delete the clicked button together
// with the handler that holds its own copy.
platform::Task<void> AdminCrashReportsScreen::fileBugReport(std::string id) {
  // Stops a second ticket for a report whose filing is still running. Since filing_ is a set,
  // different reports can be filed at the same time.
  if (filing_.count(id)) co_return;
  const auto it = std::find_if(reports_.begin(), reports_.end(), [&](const CrashReportEntry& r) { return r.id == id; });
  if (it == reports_.end()) co_return;
  // Built before the first wait, while `it` is still valid; a refresh during the request may
  // replace reports_ and leave the iterator dangling.
  const nlohmann::json payload = nlohmann::json::parse(it->toReportPayload().dump());
  const bool hu = hu_;
  // Lives in this coroutine's frame, so the reference handed to createTicketInto stays valid while
  // the task is awaited here.
  FeedbackTicket ticket;
  auto creating = crash_reports_screen::createTicketInto(payload, ticket);
  // The callback marks the report busy or idle and redraws, which swaps the card's warning icon
  // for the loader and back.
  auto filing = runAdminChange(lifetime_, [this, id](bool busy) {
    if (busy) filing_.insert(id);
    else filing_.erase(id);
    rebuild();
  }, std::move(creating));
  const bool ok = (co_await std::move(filing)) == nullptr;
  if (!ok) {
    AppToast::error(this, crashTr(hu, "Could not create bug report", "Nem sikerült hibajegyet létrehozni"));
    co_return;
  }
  // Recorded only after the server accepted the ticket. The "Filed" tag needs the further
  // rebuild() below, because the id was not yet in filed_ when the busy state was drawn.
  filed_.insert(id);
  persistFiled();
  AppToast::success(this, crashTr(hu, "Bug report created \u2014 opening ticket", "Hibajegy létrehozva \u2014 megnyitás"));
  rebuild();
  auto opened = pushAppPage(appNavigator(), AppPage{"FeedbackDetailScreen", ticket.id});
  co_await std::move(opened);
}

platform::Task<void> AdminCrashReportsScreen::deleteReport(std::string id) {
  const bool hu = hu_;
  const auto yes = co_await platform::guarded(
      lifetime_, showAppConfirmDialog(this, crashTr(hu, "Delete crash report?", "Törlöd az összeomlási jelentést?"),
                                      crashTr(hu, "Delete", "Törlés"),
                                      crashTr(hu, "Remove this report from the server. It cannot be undone.",
                                         "Eltávolítja ezt a jelentést a szerverről. Nem vonható vissza."),
                                      std::nullopt, true, "user-trash-symbolic"));
  // Only an explicit true goes on; false and an empty optional both leave the report alone.
  if (yes != std::optional<bool>(true)) co_return;
  auto api = appProviderContainer().read(apiProvider);
  // Taken before the request, which is awaited without guarded(). Afterwards `this` may be gone,
  // and this local token can still be asked without touching the page.
  auto alive = lifetime_.token();
  try {
    // Thrown into the handler below, so a missing API client ends in the same error message as a
    // refused request.
    if (!api) throw std::runtime_error("signed out");
    auto del = apiDelete(*api, "/api/crash-reports/" + platform::http::pathSegment(id));
    co_await std::move(del);
    if (alive.expired()) co_return;
    // The report is dropped locally once the server has deleted it, which avoids a reload and
    // keeps the list in view. If the request throws, this is skipped and the card remains.
    std::erase_if(reports_, [&](const CrashReportEntry& r) { return r.id == id; });
    // erase() returns how many ids it removed, so the preferences are written only when this
    // report had been filed.
    if (filed_.erase(id)) persistFiled();
    rebuild();
    AppToast::success(this, crashTr(hu, "Crash report deleted", "Összeomlási jelentés törölve"));
  } catch (const std::exception&) {
    if (!alive.expired()) AppToast::error(this, crashTr(hu, "Could not delete crash report", "Nem sikerült törölni az összeomlási jelentést"));
  }
}

// Follows the same steps as deleteReport(): confirm, take the token, send the request, check that
// the page still exists. The search has no effect here, as the request covers the whole list.
platform::Task<void> AdminCrashReportsScreen::clearAll() {
  const bool hu = hu_;
  const auto yes = co_await platform::guarded(
      lifetime_, showAppConfirmDialog(this, crashTr(hu, "Clear all crash reports?", "Minden összeomlási jelentés törlése?"),
                                      crashTr(hu, "Clear all", "Összes törlése"),
                                      crashTr(hu, "Remove every crash report from the server. Use after triage or when storage is full.",
                                         "Minden összeomlási jelentés törlése a szerverről. Triázs után vagy ha megtelt a tárhely."),
                                      std::nullopt, true, "edit-clear-all-symbolic"));
  if (yes != std::optional<bool>(true)) co_return;
  auto api = appProviderContainer().read(apiProvider);
  auto alive = lifetime_.token();
  try {
    if (!api) throw std::runtime_error("signed out");
    auto del = apiDelete(*api, "/api/crash-reports");
    co_await std::move(del);
    if (alive.expired()) co_return;
    // Reloads instead of emptying reports_, so the list shows what the server now holds, including
    // reports that arrived meanwhile. refresh() deals with its own load errors by showing the
    // failed view, so they don't reach the error message below; OwnerGone does come through and is
    // dropped quietly, as there is no page left to show anything on.
    auto reload = refresh();
    co_await std::move(reload);
    if (!alive.expired()) AppToast::success(this, crashTr(hu, "All crash reports cleared", "Minden összeomlási jelentés törölve"));
  } catch (const platform::OwnerGone&) {
  } catch (const std::exception&) {
    if (!alive.expired()) AppToast::error(this, crashTr(hu, "Could not clear crash reports", "Nem sikerült törölni az összeomlási jelentéseket"));
  }
}

}  // namespace vantrel
